#!/usr/bin/python3
"""Draw Zelvoria's splash screen, wizard banner and application icon.

Run with a Python 3 that has Pillow:  /usr/bin/python3 res/make_artwork.py
Writes splash.bmp, banner.bmp and app.ico next to this script.
"""
import os
import struct

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = "/usr/share/fonts/truetype"
NAME = "Zelvoria"

# Classic 16-colour VGA palette, in the order Windows uses for 4-bit bitmaps.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
       (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
       (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
       (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]

SNIPPETS = ['<meta name="keywords" content="html, meta, tags">',
            '<meta name="Description" content="Your site in one line">',
            '<meta name="author" content="Dravenel">',
            '<meta name="robots" content="index, follow">',
            '<meta http-equiv="Content-Type" content="text/html">',
            '<meta name="revisit-after" content="7 days">',
            '<title>My Home Page</title>']


def font(name, size):
    """Load a TrueType font from Debian's font tree."""
    return ImageFont.truetype(os.path.join(FONTS, name), size)


def make_splash():
    """Product name over a faint collage of meta tags, site and maker at the bottom."""
    img = Image.new("RGB", (257, 175), (255, 255, 255))
    d = ImageDraw.Draw(img)
    small = font("dejavu/DejaVuSansMono.ttf", 9)
    for row in range(16):
        text = "  ".join(SNIPPETS[(row * 3 + k) % len(SNIPPETS)] for k in range(3))
        d.text((-(row * 37) % 120 - 120, 2 + row * 11), text, font=small, fill=(222, 222, 226))
    d.rectangle((0, 152, 256, 174), fill=(255, 255, 255))
    title = font("liberation/LiberationSans-Bold.ttf", 50)
    w = d.textlength(NAME, font=title)
    d.text(((257 - w) // 2 + 2, 14), NAME, font=title, fill=(160, 170, 200))
    d.text(((257 - w) // 2, 12), NAME, font=title, fill=(0, 40, 200))
    d.text((8, 156), "www.zelvoria.example",
           font=font("liberation/LiberationSans-BoldItalic.ttf", 11), fill=(40, 40, 40))
    maker = font("liberation/LiberationSans-Bold.ttf", 11)
    d.text((249 - d.textlength("Dravenel", font=maker), 156), "Dravenel", font=maker, fill=(40, 40, 40))
    img.save(os.path.join(HERE, "splash.bmp"))


def make_banner():
    """Grey field with the product name spelled downwards along both edges."""
    w, h = 532, 286
    img = Image.new("RGB", (w, h), (224, 223, 227))
    d = ImageDraw.Draw(img)
    f = font("dejavu/DejaVuSans-Bold.ttf", 23)
    letters = NAME.upper()
    step = h / len(letters)
    for i, ch in enumerate(letters):
        cy = int((i + 0.5) * step)
        for cx in (14, w - 14):
            d.text((cx, cy), ch, font=f, fill=(95, 63, 255), anchor="mm")
    img.save(os.path.join(HERE, "banner.bmp"))


def draw_icon():
    """Draw the 32x32 icon picture using only VGA palette colours."""
    img = Image.new("RGB", (32, 32), VGA[4])
    d = ImageDraw.Draw(img)
    d.fontmode = "1"  # hard pixels so every colour stays on the palette
    d.rectangle((0, 0, 31, 31), outline=VGA[7])
    d.rectangle((1, 1, 30, 30), outline=VGA[15])
    d.text((16, 9), "Z", font=font("dejavu/DejaVuSans-Bold.ttf", 17), fill=VGA[9], anchor="mm")
    for dy in range(3):  # a three-pixel-thick tick made of single-pixel strokes
        d.line([(8, 23 + dy), (11, 26 + dy), (21, 16 + dy)], fill=VGA[13])
    return img


def nearest(rgb):
    """Index of the VGA colour closest to rgb."""
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(rgb, VGA[i])))


def make_icon():
    """Write a one-image 32x32 4-bit icon with an all-opaque mask."""
    img = draw_icon()
    px = [nearest(img.getpixel((x, y))) for y in range(32) for x in range(32)]
    xor = b"".join(bytes((px[y * 32 + x] << 4) | px[y * 32 + x + 1] for x in range(0, 32, 2))
                   for y in reversed(range(32)))
    mask = bytes(4 * 32)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(xor) + len(mask), 0, 0, 0, 0)
    dib = header + palette + xor + mask
    with open(os.path.join(HERE, "app.ico"), "wb") as fh:
        fh.write(struct.pack("<HHH", 0, 1, 1))
        fh.write(struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(dib), 22))
        fh.write(dib)


if __name__ == "__main__":
    make_splash()
    make_banner()
    make_icon()
