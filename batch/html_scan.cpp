// Written by hand: the packaged HTML parsers build a tree and drop the byte
// offsets this program needs to rewrite a page without touching other bytes.
#include "html_scan.h"

#include <cctype>

#include "char_refs.h"
#include "meta_block.h"
#include "text.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// to = the text in lower case (ASCII), in the room to already has.
void AssignLower(std::string& to, std::string_view text) {
    to.assign(text.data(), text.size());
    for (char& c : to) c = Lower(c);
}

// How the tokenizer reads the text after a start tag.
enum class TextMode { Data, RcData, RawText, ScriptData, PlainText };

TextMode ModeAfter(std::string_view tagName) {
    if (tagName == "title" || tagName == "textarea") return TextMode::RcData;
    // noscript as browsers read it, with scripts on.
    if (tagName == "style" || tagName == "xmp" || tagName == "iframe" || tagName == "noembed" ||
        tagName == "noframes" || tagName == "noscript")
        return TextMode::RawText;
    if (tagName == "script") return TextMode::ScriptData;
    if (tagName == "plaintext") return TextMode::PlainText;
    return TextMode::Data;
}

struct Token {
    enum Kind { Text, StartTag, EndTag, Comment, EndOfFile } kind = EndOfFile;
    ByteRange range;
    HtmlTag tag;  // start and end tags
};

class Tokenizer {
public:
    explicit Tokenizer(std::string_view page, std::size_t start) : s_(page), at_(start) {}

    // The next token, valid until the one after; after a start tag, the caller says how to read what follows.
    const Token& Next() {
        // One token, its room kept from tag to tag.
        Token& token = token_;
        token.kind = Token::EndOfFile;
        token.range = ByteRange{at_, 0};
        token.tag.range = ByteRange{};
        token.tag.name.clear();
        token.tag.attributes.clear();
        token.tag.selfClosing = false;
        if (at_ >= s_.size()) return token;
        if (mode_ != TextMode::Data) return RawText(token);
        if (s_[at_] != '<') {
            const std::size_t next = s_.find('<', at_ + 1);
            at_ = next == std::string_view::npos ? s_.size() : next;
            token.kind = Token::Text;
            token.range.end = at_;
            return token;
        }
        return Markup(token);
    }

    void SetMode(TextMode mode, const std::string& endTagName) {
        mode_ = mode;
        rawEndTag_ = endTagName;
    }

private:
    // Whether the page holds "</name" at i, followed by a space, '/' or '>'.
    bool EndTagAt(std::size_t i, std::string_view name) const {
        if (i + 2 + name.size() >= s_.size() || s_[i] != '<' || s_[i + 1] != '/') return false;
        for (std::size_t k = 0; k < name.size(); ++k) {
            if (Lower(s_[i + 2 + k]) != name[k]) return false;
        }
        const char after = s_[i + 2 + name.size()];
        return IsSpace(after) || after == '/' || after == '>';
    }

    // Whether "script" (any case) stands at i followed by a space, '/' or '>'.
    bool ScriptWordAt(std::size_t i) const {
        static constexpr std::string_view kScript = "script";
        if (i + kScript.size() >= s_.size()) return false;
        for (std::size_t k = 0; k < kScript.size(); ++k) {
            if (Lower(s_[i + k]) != kScript[k]) return false;
        }
        const char after = s_[i + kScript.size()];
        return IsSpace(after) || after == '/' || after == '>';
    }

    // Where the text of a script element ends: its end tag, escaped parts considered.
    std::size_t ScriptEnd(std::size_t i) const {
        enum State { Plain, Escaped, EscapedDash, EscapedDashDash, Double, DoubleDash, DoubleDashDash } state = Plain;
        for (; i < s_.size(); ++i) {
            const char c = s_[i];
            switch (state) {
            case Plain:
                if (c == '<') {
                    if (EndTagAt(i, "script")) return i;
                    if (s_.compare(i, 4, "<!--") == 0) {
                        state = EscapedDashDash;
                        i += 3;
                    }
                }
                break;
            case Escaped:
            case EscapedDash:
            case EscapedDashDash:
                if (c == '-') {
                    state = state == Escaped ? EscapedDash : EscapedDashDash;
                } else if (c == '>' && state == EscapedDashDash) {
                    state = Plain;
                } else if (c == '<') {
                    if (EndTagAt(i, "script")) return i;
                    state = Escaped;
                    if (ScriptWordAt(i + 1)) state = Double;
                } else {
                    state = Escaped;
                }
                break;
            case Double:
            case DoubleDash:
            case DoubleDashDash:
                if (c == '-') {
                    state = state == Double ? DoubleDash : DoubleDashDash;
                } else if (c == '>' && state == DoubleDashDash) {
                    state = Plain;
                } else if (c == '<') {
                    state = Double;
                    if (i + 1 < s_.size() && s_[i + 1] == '/' && ScriptWordAt(i + 2)) state = Escaped;
                } else {
                    state = Double;
                }
                break;
            }
        }
        return s_.size();
    }

    // The text of a title, textarea, style, script... element, up to its end tag.
    Token& RawText(Token& token) {
        std::size_t end = s_.size();
        if (mode_ == TextMode::ScriptData) {
            end = ScriptEnd(at_);
        } else if (mode_ != TextMode::PlainText) {
            for (std::size_t i = s_.find("</", at_); i != std::string_view::npos; i = s_.find("</", i + 1)) {
                if (EndTagAt(i, rawEndTag_)) {
                    end = i;
                    break;
                }
            }
        }
        mode_ = TextMode::Data;
        token.kind = Token::Text;
        token.range.end = at_ = end;
        return token;
    }

    // A token ending at the first '>' from i (or at the end of the page).
    Token& UpToClosingBracket(Token& token, std::size_t i) {
        const std::size_t close = s_.find('>', i);
        at_ = close == std::string_view::npos ? s_.size() : close + 1;
        token.kind = Token::Comment;
        token.range.end = at_;
        return token;
    }

    // What starts with '<' at at_: a tag, a comment, a doctype, or just the character.
    Token& Markup(Token& token) {
        const std::size_t i = at_;
        const char next = i + 1 < s_.size() ? s_[i + 1] : '\0';
        if (next == '!') {
            if (s_.compare(i, 4, "<!--") == 0) {
                const std::string_view rest = s_.substr(i + 4);
                std::size_t length = std::string_view::npos;
                if (!rest.empty() && rest[0] == '>') {
                    length = 1;
                } else if (rest.substr(0, 2) == "->") {
                    length = 2;
                } else {
                    const std::size_t dashes = rest.find("-->");
                    const std::size_t bang = rest.find("--!>");
                    if (dashes != std::string_view::npos) length = dashes + 3;
                    if (bang != std::string_view::npos && (length == std::string_view::npos || bang + 4 < length))
                        length = bang + 4;
                }
                at_ = length == std::string_view::npos ? s_.size() : i + 4 + length;
                token.kind = Token::Comment;
                token.range.end = at_;
                return token;
            }
            return UpToClosingBracket(token, i + 2);  // a doctype or a bogus comment
        }
        if (next == '?') return UpToClosingBracket(token, i + 2);
        if (next == '/') {
            const char after = i + 2 < s_.size() ? s_[i + 2] : '\0';
            if (IsAlpha(after)) return Tag(token, i + 2, Token::EndTag);
            if (after == '>') {
                at_ = i + 3;  // "</>" is dropped
                token.kind = Token::Comment;
                token.range.end = at_;
                return token;
            }
            if (i + 2 >= s_.size()) return PlainCharacters(token, s_.size());
            return UpToClosingBracket(token, i + 2);
        }
        if (IsAlpha(next)) return Tag(token, i + 1, Token::StartTag);
        return PlainCharacters(token, i + 1);
    }

    Token& PlainCharacters(Token& token, std::size_t end) {
        at_ = end;
        token.kind = Token::Text;
        token.range.end = at_;
        return token;
    }

    // A start or end tag whose name starts at i; a tag cut by the end of the page is no tag.
    Token& Tag(Token& token, std::size_t i, Token::Kind kind) {
        HtmlTag& tag = token.tag;
        tag.range.begin = at_;
        const std::size_t n = s_.size();
        const std::size_t nameStart = i;
        while (i < n && !IsSpace(s_[i]) && s_[i] != '/' && s_[i] != '>') ++i;
        AssignLower(tag.name, s_.substr(nameStart, i - nameStart));
        for (;;) {
            const std::size_t separators = i;
            while (i < n && (IsSpace(s_[i]) || s_[i] == '/')) ++i;
            if (i >= n) return EndOfPage(token);
            if (s_[i] == '>') {
                tag.selfClosing = i > separators && s_[i - 1] == '/';
                break;
            }
            // An attribute name; a leading '=' belongs to it.
            const std::size_t nameStart = i++;
            while (i < n && !IsSpace(s_[i]) && s_[i] != '/' && s_[i] != '>' && s_[i] != '=') ++i;
            std::string name;
            AssignLower(name, s_.substr(nameStart, i - nameStart));
            while (i < n && IsSpace(s_[i])) ++i;
            std::string_view value;
            if (i < n && s_[i] == '=') {
                ++i;
                while (i < n && IsSpace(s_[i])) ++i;
                if (i >= n) return EndOfPage(token);
                if (s_[i] == '"' || s_[i] == '\'') {
                    const std::size_t close = s_.find(s_[i], i + 1);
                    if (close == std::string_view::npos) return EndOfPage(token);
                    value = s_.substr(i + 1, close - i - 1);
                    i = close + 1;
                } else if (s_[i] != '>') {
                    const std::size_t start = i;
                    while (i < n && !IsSpace(s_[i]) && s_[i] != '>') ++i;
                    value = s_.substr(start, i - start);
                }
            }
            bool repeated = false;
            for (const HtmlAttribute& attribute : tag.attributes) repeated = repeated || attribute.name == name;
            if (!repeated) tag.attributes.push_back({std::move(name), value});
        }
        at_ = i + 1;
        tag.range.end = at_;
        token.kind = kind;
        token.range.end = at_;
        return token;
    }

    Token& EndOfPage(Token& token) {
        at_ = s_.size();
        token.kind = Token::EndOfFile;
        token.range.end = at_;
        return token;
    }

    std::string_view s_;
    std::size_t at_;
    Token token_;
    TextMode mode_ = TextMode::Data;
    std::string rawEndTag_;
};

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view candidate : names) {
        if (name == candidate) return true;
    }
    return false;
}

bool AllSpace(std::string_view text) {
    for (const char c : text) {
        if (!IsSpace(c)) return false;
    }
    return true;
}

// How many bytes at the start of text between tags are white space, character references (&#32; &Tab;) read.
std::size_t LeadingSpaceLength(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (IsSpace(text[at])) {
            ++at;
            continue;
        }
        if (text[at] != '&') break;
        std::size_t end = at + 1;
        if (end < text.size() && text[end] == '#') {
            ++end;
            const bool hex = end < text.size() && (text[end] == 'x' || text[end] == 'X');
            if (hex) ++end;
            while (end < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[end])) != 0
                                             : text[end] >= '0' && text[end] <= '9'))
                ++end;
        } else {
            while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])) != 0) ++end;
        }
        if (end < text.size() && text[end] == ';') ++end;
        const std::string_view reference = text.substr(at, end - at);
        const std::string read = DecodeCharacterReferences(reference, false);
        if (read.empty() || read == reference || !AllSpace(read)) break;
        at = end;
    }
    return at;
}

// Whether text between tags is only white space once its character references are read.
bool AllSpaceText(std::string_view text) { return LeadingSpaceLength(text) == text.size(); }

}  // namespace

std::optional<std::string_view> HtmlTag::Attribute(std::string_view wanted) const {
    for (const HtmlAttribute& attribute : attributes) {
        if (attribute.name == wanted) return attribute.rawValue;
    }
    return std::nullopt;
}

PageScan ScanPage(std::string_view page, bool selfClosedTitleIsEmpty) {
    PageScan scan;
    // Room for a block's metas at once.
    scan.metas.reserve(16);
    scan.headElements.reserve(16);
    scan.hasBom = page.substr(0, kUtf8Bom.size()) == kUtf8Bom;
    Tokenizer tokenizer(page, scan.hasBom ? kUtf8Bom.size() : 0);
    // Where the parser stands: before the head, in it, between </head> and the
    // body (where head tags still go into the head, but comments and text do
    // not), or in the body, where the scan stops.
    enum class Place { BeforeHead, InHead, AfterHeadTag, InBody } place = Place::BeforeHead;
    bool rawTextFollows = false;  // the next token is the text of a title, script, style...
    bool emptyTitle = false;      // the start tag just read is an XHTML <title/>
    bool titleFollows = false;
    int templateDepth = 0;        // what a template in the head holds stays out of the head
    constexpr std::size_t kNoElement = std::string_view::npos;
    std::size_t elementStart = kNoElement;  // the head element whose end tag is awaited, with its name
    std::string elementName;
    // The body starts at this token, or at its first byte that is not white space.
    const auto bodyStartsAt = [&](const Token& token, std::string_view bytes) {
        const std::size_t begin = token.range.begin + (token.kind == Token::Text ? LeadingSpaceLength(bytes) : 0);
        if (place != Place::AfterHeadTag) scan.headCloser = ByteRange{begin, token.range.end};
        scan.headEnd = begin;
        place = Place::InBody;
    };
    while (place != Place::InBody) {
        const Token& token = tokenizer.Next();
        if (token.kind == Token::EndOfFile) {
            // A tag cut short by the end of the page is no tag: the page ends where it starts.
            if (place != Place::AfterHeadTag) scan.headCloser = ByteRange{token.range.begin, token.range.begin};
            scan.headEnd = token.range.begin;
            break;
        }
        const std::string_view bytes = page.substr(token.range.begin, token.range.end - token.range.begin);
        if (rawTextFollows) {
            rawTextFollows = false;
            if (titleFollows) scan.titleText = token.range;
            titleFollows = false;
            continue;
        }
        if (token.kind == Token::StartTag) {
            emptyTitle = selfClosedTitleIsEmpty && token.tag.selfClosing && token.tag.name == "title";
            const TextMode mode = emptyTitle ? TextMode::Data : ModeAfter(token.tag.name);
            tokenizer.SetMode(mode, token.tag.name);
            rawTextFollows = mode != TextMode::Data;
        }
        const std::string_view name = token.tag.name;
        if (token.kind == Token::StartTag && name == "html" && !scan.htmlTag) scan.htmlTag = token.tag;
        if (templateDepth > 0) {
            if (token.kind == Token::StartTag && name == "template") ++templateDepth;
            if (token.kind == Token::EndTag && name == "template" && --templateDepth == 0 && place == Place::InHead) {
                scan.headElements.push_back({elementStart, token.range.end});
            }
            continue;
        }
        const bool headElement = IsOneOf(name, {"meta", "title", "link", "base", "basefont", "bgsound", "noframes",
                                                "style", "script", "noscript", "template"});
        if (token.kind == Token::Comment && !scan.doctype && EqualsIgnoringAsciiCase(bytes.substr(0, 9), "<!doctype")) {
            scan.doctype = token.range;
        }
        if (place == Place::BeforeHead) {
            if (token.kind == Token::Comment) scan.commentsBeforeHead.push_back(token.range);
            const bool startTag = token.kind == Token::StartTag;
            const bool endTag = token.kind == Token::EndTag;
            if (startTag && name == "head") {
                scan.headTag = token.tag;
                place = Place::InHead;
            } else if (startTag && headElement) {
                scan.impliedHead = token.range.begin;  // the parser opens the head itself, and this goes in
                place = Place::InHead;
            } else if (endTag && name == "head") {
                scan.headCloser = token.range;  // an empty head, opened and closed at once
                place = Place::AfterHeadTag;
            } else if ((token.kind == Token::Text && !AllSpaceText(bytes)) || (startTag && name != "html") ||
                       (endTag && IsOneOf(name, {"body", "html", "br"}))) {
                bodyStartsAt(token, bytes);
            }
            if (place != Place::InHead || scan.headTag) continue;  // the head's first element is read below
        }
        const bool inHead = place == Place::InHead;
        switch (token.kind) {
        case Token::Text:
            if (!AllSpaceText(bytes)) bodyStartsAt(token, bytes);
            break;
        case Token::Comment:
            if (!inHead) break;  // after </head>, comments go beside the head
            if (bytes == kCreditComment) {
                scan.creditComments.push_back(token.range);
            } else {
                scan.headOthers.push_back(token.range);
            }
            break;
        case Token::StartTag:
            if (!headElement && !IsOneOf(name, {"html", "head"})) {
                bodyStartsAt(token, bytes);
                break;
            }
            if (name == "noscript" && !inHead) {
                bodyStartsAt(token, bytes);  // the parser keeps noscript in the head only before </head>
                break;
            }
            if (name == "meta") {
                scan.metas.push_back(token.tag);
            } else if (inHead) {
                scan.headOthers.push_back(token.range);
            }
            if (name == "head" && inHead && scan.impliedHead && !scan.ignoredHeadTag) scan.ignoredHeadTag = token.tag;
            if (name == "title" && !scan.titleText) {
                // The first title counts, even one cut short by the end of the page.
                titleFollows = rawTextFollows;
                scan.titleText = ByteRange{token.range.end, token.range.end};
                scan.titleTag = token.range;
                scan.titleSelfClosed = token.tag.selfClosing;
                scan.titleEmptyElement = emptyTitle;
            }
            if (name == "title" && token.tag.selfClosing && scan.titleCount > 0) scan.laterTitleSelfClosed = true;
            if (name == "title") ++scan.titleCount;
            if (token.tag.selfClosing && IsOneOf(name, {"meta", "link", "base", "basefont", "bgsound"}))
                scan.selfClosedVoid = true;
            if (name == "template") templateDepth = 1;
            if (!inHead || !headElement) break;
            if (rawTextFollows || name == "template") {
                elementStart = token.range.begin;
                elementName = token.tag.name;
            } else {
                scan.headElements.push_back(token.range);
            }
            break;
        case Token::EndTag:
            if (name == "head" && inHead) {
                scan.headCloser = token.range;
                place = Place::AfterHeadTag;
            } else if (IsOneOf(name, {"body", "html", "br"})) {
                bodyStartsAt(token, bytes);
            } else if (inHead) {
                // Any other end tag is ignored by the parser, except the one closing the awaited element.
                if (elementStart != kNoElement && name == elementName) {
                    scan.headElements.push_back({elementStart, token.range.end});
                }
                elementStart = kNoElement;
                scan.headOthers.push_back(token.range);
            }
            break;
        default:
            break;
        }
    }
    return scan;
}

std::optional<std::string> DeclaredCharset(const HtmlTag& meta) {
    if (const auto charset = meta.Attribute("charset")) return AsciiLower(TrimAsciiSpace(*charset));
    const auto httpEquiv = meta.Attribute("http-equiv");
    const auto content = meta.Attribute("content");
    if (!httpEquiv || !content || !EqualsIgnoringAsciiCase(TrimAsciiSpace(*httpEquiv), "content-type"))
        return std::nullopt;
    // The charset parameter of the content type, as browsers find it.
    const std::string lower = AsciiLower(*content);
    for (std::size_t at = lower.find("charset"); at != std::string::npos; at = lower.find("charset", at + 1)) {
        std::size_t i = at + 7;
        while (i < lower.size() && IsSpace(lower[i])) ++i;
        if (i >= lower.size() || lower[i] != '=') continue;
        ++i;
        while (i < lower.size() && IsSpace(lower[i])) ++i;
        if (i < lower.size() && (lower[i] == '"' || lower[i] == '\'')) {
            const std::size_t close = lower.find(lower[i], i + 1);
            if (close == std::string::npos) return std::nullopt;
            return lower.substr(i + 1, close - i - 1);
        }
        std::size_t end = i;
        while (end < lower.size() && !IsSpace(lower[end]) && lower[end] != ';') ++end;
        if (end == i) return std::nullopt;
        return lower.substr(i, end - i);
    }
    return std::nullopt;
}
