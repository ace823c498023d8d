// The page properties, checked with the program's own functions and judged by
// independent readers: gumbo for what browsers and engines see, libxml2 for XML.
#include "page_properties.h"

#include <gumbo.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "audit.h"
#include "csv.h"
#include "extract.h"
#include "form_fields.h"
#include "html_scan.h"
#include "page.h"
#include "page_table.h"
#include "sample_forms.h"
#include "stamp.h"
#include "text.h"

namespace {

// ---- The page as gumbo builds it ----

struct ParsedMeta {
    std::vector<std::pair<std::string, std::string>> attributes;  // names lower case, values decoded, source order

    std::optional<std::string> Get(std::string_view name) const {
        for (const auto& [key, value] : attributes) {
            if (key == name) return value;
        }
        return std::nullopt;
    }
    std::string Shown() const {
        std::string shown = "<meta";
        for (const auto& [key, value] : attributes) shown += " " + key + "=\"" + value + "\"";
        return ShownText(shown + ">");
    }
};

struct ParsedPage {
    std::vector<ParsedMeta> metas;  // the head's, in order
    bool hasTitle = false;
    std::string title;              // the head's first title element's text, decoded
    std::string body;               // the body or frameset and what follows it, written out
};

struct OutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

std::string TagName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return AsciiLower(std::string_view(piece.data, piece.length));
}

void WriteNode(const GumboNode* node, std::string& out) {
    switch (node->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement& element = node->v.element;
            const std::string name = TagName(element);
            out += "<" + name;
            for (unsigned i = 0; i < element.attributes.length; ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                out += std::string(" ") + attribute->name + "=\"" + attribute->value + "\"";
            }
            out += ">";
            for (unsigned i = 0; i < element.children.length; ++i) {
                WriteNode(static_cast<const GumboNode*>(element.children.data[i]), out);
            }
            out += "</" + name + ">";
            break;
        }
        case GUMBO_NODE_COMMENT:
            out += std::string("<!--") + node->v.text.text + "-->";
            break;
        default:
            out += node->v.text.text;
            break;
    }
}

ParsedPage Parse(std::string_view page, Encoding encoding) {
    ParsedPage parsed;
    std::string utf8 = encoding == Encoding::Utf8 ? std::string(page) : Windows1252ToUtf8(page);
    if (utf8.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) utf8.erase(0, kUtf8Bom.size());
    const std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, utf8.c_str(), utf8.size()));
    if (!output) return parsed;
    const GumboVector& top = output->root->v.element.children;
    bool bodyReached = false;
    for (unsigned i = 0; i < top.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(top.data[i]);
        bodyReached = bodyReached || (child->type == GUMBO_NODE_ELEMENT && (child->v.element.tag == GUMBO_TAG_BODY ||
                                                                             child->v.element.tag == GUMBO_TAG_FRAMESET));
        if (bodyReached) WriteNode(child, parsed.body);
    }
    const GumboVector& document = output->document->v.document.children;
    for (unsigned i = 0; i < document.length; ++i) {
        if (document.data[i] == output->root) bodyReached = true;  // what follows the html element
        else if (bodyReached) WriteNode(static_cast<const GumboNode*>(document.data[i]), parsed.body);
    }
    for (unsigned i = 0; i < top.length; ++i) {
        const auto* head = static_cast<const GumboNode*>(top.data[i]);
        if (head->type != GUMBO_NODE_ELEMENT || head->v.element.tag != GUMBO_TAG_HEAD) continue;
        const GumboVector& children = head->v.element.children;
        for (unsigned c = 0; c < children.length; ++c) {
            const auto* child = static_cast<const GumboNode*>(children.data[c]);
            if (child->type != GUMBO_NODE_ELEMENT || child->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) continue;
            if (child->v.element.tag == GUMBO_TAG_META) {
                ParsedMeta meta;
                const GumboVector& attributes = child->v.element.attributes;
                for (unsigned a = 0; a < attributes.length; ++a) {
                    const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[a]);
                    meta.attributes.emplace_back(attribute->name, attribute->value);
                }
                parsed.metas.push_back(std::move(meta));
            } else if (child->v.element.tag == GUMBO_TAG_TITLE && !parsed.hasTitle) {
                parsed.hasTitle = true;
                const GumboVector& texts = child->v.element.children;
                for (unsigned t = 0; t < texts.length; ++t) {
                    const auto* text = static_cast<const GumboNode*>(texts.data[t]);
                    if (text->type == GUMBO_NODE_TEXT || text->type == GUMBO_NODE_WHITESPACE) {
                        parsed.title += text->v.text.text;
                    }
                }
            }
        }
        break;
    }
    return parsed;
}

// ---- What the block writes, as a reader of the page expects it ----

// The form's text for a column, or nothing for the choices.
const std::string* TextOf(const PageForm& form, std::string_view column) {
    for (const FormTextField& field : kFormTextFields) {
        if (field.column == column) return &(form.*field.member);
    }
    return nullptr;
}

std::string& TextIn(PageForm& form, std::string_view column) {
    for (const FormTextField& field : kFormTextFields) {
        if (field.column == column) return form.*field.member;
    }
    return form.title;
}

// The content the block gives a tag for this row, or nothing when the row leaves it out.
std::optional<std::string> BlockContent(const PageForm& form, const BlockTag& tag) {
    if (const std::string* text = TextOf(form, tag.column)) {
        if (text->empty()) return std::nullopt;
        return tag.column == "revisite" ? *text + " day" : *text;
    }
    if (tag.column == "robots") {
        if (form.robots == RobotsChoice::AllPages) return std::string("index,follow,all");
        if (form.robots == RobotsChoice::FirstPageOnly) return std::string("index,nofollow");
        return std::nullopt;
    }
    if (tag.column == "langue") {
        if (form.language == LanguageChoice::French) return std::string("fr");
        if (form.language == LanguageChoice::English) return std::string("en");
        return std::nullopt;
    }
    const bool set = tag.column == "sans-cache" ? form.noCache : form.noCacheNoHistory;
    return set ? std::optional<std::string>("no-cache") : std::nullopt;
}

// The block's tag a parsed meta stands for, or null.
const BlockTag* KindOf(const ParsedMeta& meta) {
    for (const BlockTag& tag : kBlockTags) {
        const std::optional<std::string> value = meta.Get(tag.attribute);
        if (!value) continue;
        const std::string_view trimmed = TrimAsciiSpace(*value);
        if (EqualsIgnoringAsciiCase(trimmed, tag.value) ||
            (!tag.otherValue.empty() && EqualsIgnoringAsciiCase(trimmed, tag.otherValue))) {
            return &tag;
        }
    }
    return nullptr;
}

// The encoding a meta declares (charset, or a content type's charset), lower case; empty when none.
std::string CharsetOf(const ParsedMeta& meta) {
    if (const std::optional<std::string> charset = meta.Get("charset")) return AsciiLower(TrimAsciiSpace(*charset));
    const std::optional<std::string> equiv = meta.Get("http-equiv");
    if (!equiv || !EqualsIgnoringAsciiCase(TrimAsciiSpace(*equiv), "content-type")) return std::string();
    const std::string content = AsciiLower(meta.Get("content").value_or(""));
    const std::size_t at = content.find("charset=");
    if (at == std::string::npos) return std::string();
    const std::size_t end = content.find_first_of(" \t\n\r\f;\"'", at + 8);
    return content.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
}

bool IsBareContentType(const ParsedMeta& meta) {
    const std::optional<std::string> equiv = meta.Get("http-equiv");
    if (!equiv || !EqualsIgnoringAsciiCase(TrimAsciiSpace(*equiv), "content-type")) return false;
    // The charset of a content type as browsers extract it: after "charset", spaces, '=' and spaces, a
    // quoted value up to its closing quote or a bare one up to a space or ';', and not empty.
    const std::string content = AsciiLower(meta.Get("content").value_or(""));
    for (std::size_t at = content.find("charset"); at != std::string::npos; at = content.find("charset", at + 1)) {
        std::size_t i = content.find_first_not_of(" \t\n\r\f", at + 7);
        if (i == std::string::npos || content[i] != '=') continue;
        i = content.find_first_not_of(" \t\n\r\f", i + 1);
        if (i == std::string::npos) return true;
        if (content[i] == '"' || content[i] == '\'') {
            const std::size_t close = content.find(content[i], i + 1);
            return close == std::string::npos || close == i + 1;
        }
        return content.find_first_of(" \t\n\r\f;", i) == i;
    }
    return true;
}

// The table's cell of a column for a form.
std::string CellOf(const PageForm& form, std::string_view column) {
    const std::vector<std::string_view> columns = TableColumns();
    const std::vector<std::string> cells = RowCells("p.html", form);
    for (std::size_t i = 0; i < columns.size() && i < cells.size(); ++i) {
        if (columns[i] == column) return cells[i];
    }
    return std::string();
}

// Whether the row holds a page's tag's value: the same value, as extraction maps it.
// Control characters as extraction reads them: spaces, since a row holds none.
std::string ControlsAsSpaces(std::string text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) text[at] = ' ';
        if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
            text.replace(at, 2, " ");
        }
        if (text.compare(at, 3, "\xEF\xBF\xBD") == 0) text.replace(at, 3, " ");
    }
    return text;
}

// An XHTML title's CDATA sections as an XML parser reads them, their text.
std::string WithoutCdataMarks(std::string text) {
    for (std::size_t at; (at = text.find("<![CDATA[")) != std::string::npos;) {
        const std::size_t end = text.find("]]>", at);
        if (end == std::string::npos) break;
        text.erase(end, 3);
        text.erase(at, 9);
    }
    return text;
}

bool RowHolds(const PageForm& form, const BlockTag& tag, const std::string& raw) {
    const std::string content = ControlsAsSpaces(raw);
    if (tag.column == "revisite") {
        std::string digits;
        for (const char c : content) {
            if (c >= '0' && c <= '9') digits += c;
        }
        return !digits.empty() && digits == form.revisitDays;
    }
    if (const std::string* text = TextOf(form, tag.column)) {
        return !text->empty() && CollapseWhitespace(content) == CollapseWhitespace(*text);
    }
    if (tag.column == "robots") return form.robots != RobotsChoice::None && RobotsChoiceOf(content) == form.robots;
    if (tag.column == "langue") {
        const std::string folded = AsciiLower(TrimAsciiSpace(content));
        return (folded == "fr" && form.language == LanguageChoice::French) ||
               (folded == "en" && form.language == LanguageChoice::English);
    }
    const bool set = tag.column == "sans-cache" ? form.noCache : form.noCacheNoHistory;
    return set && EqualsIgnoringAsciiCase(TrimAsciiSpace(content), "no-cache");
}

bool SameForm(const PageForm& a, const PageForm& b) { return FormValues(a) == FormValues(b); }

// The first column on which two forms differ, shown for a message.
std::string FirstDifference(const PageForm& a, const PageForm& b) {
    const std::vector<std::string_view> columns = TableColumns();
    const std::vector<std::string> left = RowCells("p.html", a);
    const std::vector<std::string> right = RowCells("p.html", b);
    for (std::size_t i = 0; i < columns.size() && i < left.size() && i < right.size(); ++i) {
        if (left[i] != right[i]) {
            return "column " + std::string(columns[i]) + " " + Guillemets(ShownText(left[i])) + " -> " +
                   Guillemets(ShownText(right[i]));
        }
    }
    return "no column";
}

// ---- Bytes ----

bool IsSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The page without the ranges, and without the white space between tags, which
// the removals and the block's line ends shift.
std::string WithoutRanges(std::string_view page, std::vector<ByteRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    std::string kept;
    std::size_t at = 0;
    for (const ByteRange& range : ranges) {
        if (range.begin > at) kept.append(page.substr(at, range.begin - at));
        at = std::max(at, range.end);
    }
    if (at < page.size()) kept.append(page.substr(at));
    // Parsers drop a meta's end tag, which a removed meta may leave or take.
    for (std::size_t end = AsciiLower(kept).find("</meta>"); end != std::string::npos;
         end = AsciiLower(kept).find("</meta>")) {
        kept.erase(end, 7);
    }
    std::string out;
    for (std::size_t i = 0; i < kept.size();) {
        if (!IsSpaceByte(kept[i])) {
            out += kept[i++];
            continue;
        }
        std::size_t end = i;
        while (end < kept.size() && IsSpaceByte(kept[end])) ++end;
        const bool betweenTags = (out.empty() || out.back() == '>') && (end == kept.size() || kept[end] == '<');
        // A removed tag takes its whole line, its line end with it, even beside text.
        const bool besideTag = (out.empty() || out.back() == '>') || end == kept.size() || kept[end] == '<';
        const bool lineBreaks = kept.find_first_of("\r\n", i) < end;
        if (!betweenTags && !(besideTag && lineBreaks)) out.append(kept, i, end - i);
        i = end;
    }
    return out;
}

std::size_t LineEndAt(std::string_view page, std::size_t at) {
    if (page.compare(at, 2, "\r\n") == 0) return 2;
    return at < page.size() && (page[at] == '\n' || page[at] == '\r') ? 1 : 0;
}

std::size_t LineEndBefore(std::string_view page, std::size_t at) {
    if (at >= 2 && page.compare(at - 2, 2, "\r\n") == 0) return 2;
    return at >= 1 && (page[at - 1] == '\n' || page[at - 1] == '\r') ? 1 : 0;
}

// What the stamping may change in a page: its block, its title's text (the whole
// title element when wholeTitle), and its own tags of the kinds the block writes;
// the block's line end, and the one before it when it was added with it.
std::vector<ByteRange> AllowedRanges(std::string_view page, const PageFacts& facts, bool wholeTitle,
                                     bool lineEndBefore, const std::vector<std::string>& carried = {}) {
    std::vector<ByteRange> ranges;
    if (facts.block) {
        ByteRange block = *facts.block;
        block.end += LineEndAt(page, block.end);
        // Tags of an old block the new one does not write stay as they were, right after it.
        std::vector<std::string> left = carried;
        for (;;) {
            const auto tag = std::find_if(left.begin(), left.end(), [&](const std::string& kept) {
                return page.substr(block.end, kept.size()) == kept;
            });
            if (tag == left.end()) break;
            block.end += tag->size();
            block.end += LineEndAt(page, block.end);
            left.erase(tag);
        }
        if (lineEndBefore) block.begin -= LineEndBefore(page, block.begin);
        ranges.push_back(block);
    }
    if (facts.scan.titleEmptyElement) {
        ranges.push_back(*facts.scan.titleTag);  // <title/>, an empty title in XHTML
    } else if (facts.scan.titleText) {
        ByteRange title = *facts.scan.titleText;
        if (wholeTitle) {
            const std::size_t open = page.rfind('<', title.begin == 0 ? 0 : title.begin - 1);
            const std::size_t close = page.find('>', title.end);
            title.begin = open == std::string_view::npos ? title.begin : open;
            title.end = close == std::string_view::npos ? page.size() : close + 1;
            title.end += LineEndAt(page, title.end);
        }
        ranges.push_back(title);
    }
    for (const HtmlTag& meta : facts.scan.metas) {
        if (facts.InBlock(meta.range)) continue;
        if (BlockTagOf(meta) == nullptr && !IsContentTypeWithoutCharset(meta)) continue;
        ByteRange tag = meta.range;
        if (EqualsIgnoringAsciiCase(page.substr(tag.end, 7), "</meta>")) tag.end += 7;
        ranges.push_back(tag);
    }
    return ranges;
}

// Where two texts first differ, both shown around it.
std::string ShownDifference(std::string_view before, std::string_view after, Encoding encoding) {
    std::size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    const std::size_t from = at > 30 ? at - 30 : 0;
    return "at byte " + std::to_string(at) + ": before " + Guillemets(ShownMarkup(before.substr(from, 80), encoding)) +
           ", after " + Guillemets(ShownMarkup(after.substr(from, 80), encoding));
}

// Whether libxml2 reads the bytes as well-formed XML; else *error says where.
bool WellFormedXml(std::string_view page, std::string* error) {
    xmlResetLastError();
    xmlDocPtr document = xmlReadMemory(page.data(), static_cast<int>(page.size()), "page.xml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document != nullptr) {
        xmlFreeDoc(document);
        return true;
    }
    if (error != nullptr) {
        const xmlError* last = xmlGetLastError();
        *error = last == nullptr || last->message == nullptr
                     ? std::string("not well-formed")
                     : "line " + std::to_string(last->line) + ": " + std::string(TrimAsciiSpace(last->message));
    }
    return false;
}

// Whether a page says it is XHTML, as its author would: an XML declaration, an XHTML doctype or namespace.
// Whether gumbo reads the page's tags as browsers do: it parses with scripting off (a noscript's
// content may end its head early) and takes NUL bytes in tags otherwise.
bool GumboReadsAsBrowsers(std::string_view page) {
    return page.find('\0') == std::string_view::npos && AsciiLower(page).find("<noscript") == std::string::npos;
}

bool SaysXhtml(std::string_view page) {
    const std::string lower = AsciiLower(page.substr(0, 4096));
    const std::size_t start = lower.find_first_not_of(" \t\r\n", lower.compare(0, 3, kUtf8Bom) == 0 ? 3 : 0);
    // A doctype says it before the root element, a namespace on the root element's own tag.
    const std::size_t root = lower.find("<html");
    const std::size_t rootEnd = root == std::string::npos ? std::string::npos : lower.find('>', root);
    const std::string rootTag = root == std::string::npos ? std::string() : lower.substr(root, rootEnd - root);
    return (start != std::string::npos && lower.compare(start, 5, "<?xml") == 0) ||
           lower.substr(0, root).find("//dtd xhtml") != std::string::npos ||
           rootTag.find("xmlns=\"http://www.w3.org/1999/xhtml\"") != std::string::npos;
}

void Fail(PropertyReport& report, std::string_view property, const std::string& where, const std::string& what) {
    report.failures.push_back({property, where + ": " + what});
}

// ---- The properties ----

// Extraction's row, through the table, stamps the page it came from to itself.
void CheckRoundTrip(const std::string& where, std::string_view page, PropertyReport& report) {
    const ExtractedPage extracted = ExtractPage(page);
    if (!extracted.problems.empty() || !extracted.fromBlock) return;
    // A page whose title only a Title meta gives gets its <title> element when written: by design.
    if (!extracted.titleFromElement) return;
    const PageForm& form = extracted.form;
    PageForm read;
    std::string why;
    if (!ThroughTable(form, read, why)) {
        // The table refuses, by design, a row the window would refuse: a principal text missing or too long.
        const bool complete = !form.title.empty() && CountCharacters(form.title) <= 100 && !form.description.empty() &&
                              CountCharacters(form.description) <= 200 && !form.keywords.empty() &&
                              CountCharacters(form.keywords) <= 1000 &&
                              CountCharacters(form.url) >= static_cast<std::size_t>(kMinimumUrlLength);
        if (complete) Fail(report, kRoundTrip, where, "the table refuses the page's own row: " + why);
        return;
    }
    if (!SameForm(read, form)) {
        Fail(report, kRoundTrip, where, "the table gives back another row: " + FirstDifference(form, read));
    }
    const StampResult again = StampPage(page, read);
    if (again.outcome == StampOutcome::Unchanged) return;
    std::string what = "stamping the page's own row gives " + std::string(OutcomeWords(again.outcome));
    if (!again.problems.empty()) what += " (" + again.problems.front() + ")";
    if (!again.page.empty()) {
        const PageFacts facts = ExaminePage(page);
        const bool onlyBlock = again.removed.empty() &&
                               WithoutRanges(page, AllowedRanges(page, facts, false, false)) ==
                                   WithoutRanges(again.page, AllowedRanges(again.page, ExaminePage(again.page), false, false));
        what += onlyBlock ? ", only the block rewritten" : ", not only the block";
        what += ", " + ShownDifference(page, again.page, facts.encoding);
    }
    for (const std::string& removed : again.removed) what += "; removes " + removed;
    Fail(report, kRoundTrip, where, what);
}

void CheckOnlyAllowedBytes(const std::string& where, std::string_view page, const PageFacts& facts,
                           std::string_view stamped, const ParsedPage& before, const ParsedPage& after,
                           PropertyReport& report) {
    const PageFacts stampedFacts = ExaminePage(stamped);
    std::vector<std::string> carried;
    for (const HtmlTag& meta : facts.scan.metas) {
        if (facts.InBlock(meta.range)) carried.emplace_back(page.substr(meta.range.begin, meta.range.end - meta.range.begin));
    }
    const std::string kept = WithoutRanges(page, AllowedRanges(page, facts, false, false));
    const bool wholeTitle = !facts.scan.titleText.has_value() || facts.scan.titleEmptyElement;
    const std::string keptAfter = WithoutRanges(stamped, AllowedRanges(stamped, stampedFacts, wholeTitle, false, carried));
    // A new block after a place with no line end brings one before it.
    if (kept != keptAfter && (facts.block || kept != WithoutRanges(stamped, AllowedRanges(stamped, stampedFacts,
                                                                                          wholeTitle, true, carried)))) {
        Fail(report, kOnlyAllowedBytes, where,
             "other bytes changed (block, title text and the block's kinds of tags set aside), " +
                 ShownDifference(kept, keptAfter, facts.encoding));
    }
    // Comments are no content: one that stood in a head its removed first tag opened moves beside it.
    const auto withoutComments = [](std::string text) {
        for (std::size_t at; (at = text.find("<!--")) != std::string::npos;) {
            const std::size_t end = text.find("-->", at + 4);
            text.erase(at, end == std::string::npos ? std::string::npos : end + 3 - at);
        }
        return text;
    };
    if (withoutComments(before.body) != withoutComments(after.body) && GumboReadsAsBrowsers(page)) {
        Fail(report, kOnlyAllowedBytes, where,
             "gumbo sees another body, " + ShownDifference(before.body, after.body, Encoding::Utf8));
    }
}

void CheckValuesReadBack(const std::string& where, const PageForm& form, const ParsedPage& after, bool xhtml,
                         PropertyReport& report) {
    for (const BlockTag& tag : kBlockTags) {
        const std::optional<std::string> expected = BlockContent(form, tag);
        if (!expected) continue;
        // The block's tag says the row's value; the page's own tags that say otherwise may stay.
        std::size_t found = 0;
        std::string seen;
        for (const ParsedMeta& meta : after.metas) {
            if (KindOf(meta) != &tag) continue;
            if (meta.Get("content").value_or("") == *expected) ++found;
            seen += " " + meta.Shown();
        }
        if (found == 0) {
            Fail(report, kValuesReadBack, where,
                 "gumbo finds no " + std::string(tag.value) + " meta saying what the row gives, " +
                     Guillemets(ShownText(*expected)) + (seen.empty() ? std::string() : "; it reads" + seen));
        }
    }
    // In XHTML a CDATA section's text is taken as it stands, references
    // included, which only an XML reader reads so (CheckXhtml has libxml2 read it).
    const bool readByXml = xhtml && after.title.find("<![CDATA[") != std::string::npos;
    if (!after.hasTitle) {
        Fail(report, kValuesReadBack, where, "gumbo finds no title element in the head");
    } else if (!readByXml && CollapseWhitespace(ControlsAsSpaces(WithoutCdataMarks(after.title))) !=
               CollapseWhitespace(form.title)) {
        Fail(report, kValuesReadBack, where,
             "gumbo reads the title " + Guillemets(ShownText(after.title)) + " where the row gives " +
                 Guillemets(ShownText(form.title)));
    }
}

void CheckXhtml(const std::string& where, std::string_view page, std::string_view stamped, PropertyReport& report) {
    if (!SaysXhtml(page) || !WellFormedXml(page, nullptr)) return;
    std::string error;
    if (!WellFormedXml(stamped, &error)) {
        Fail(report, kXhtmlWellFormed, where, "well-formed XML before, not after: " + ShownText(error));
    }
}

void CheckNothingLost(const std::string& where, const ParsedPage& before, const ParsedPage& after,
                      const PageForm& form, const PageForm& unedited, PropertyReport& report) {
    std::vector<const ParsedMeta*> left;
    for (const ParsedMeta& meta : after.metas) left.push_back(&meta);
    for (const ParsedMeta& meta : before.metas) {
        if (const BlockTag* tag = KindOf(meta)) {
            if (!meta.Get("content")) continue;  // it says no value
            // An edited column replaces what the page said; an unedited one holds only the value it shows.
            if (CellOf(form, tag->column) != CellOf(unedited, tag->column)) continue;
            if (RowHolds(form, *tag, meta.Get("content").value_or(""))) continue;
            // The title is the <title> element's; the block's Title meta says it again, and follows it.
            if (tag->column == "titre" && !form.title.empty()) continue;
        } else if (IsBareContentType(meta)) {
            continue;  // the block's own content-type line says it, with the charset
        } else if (const std::string charset = CharsetOf(meta); !charset.empty()) {
            // An encoding declaration stays said when the page still declares the same encoding.
            const auto same = [&](const ParsedMeta& other) {
                const std::string label = CharsetOf(other);
                return label == charset || (!label.empty() && EncodingOfLabel(label) &&
                                            EncodingOfLabel(label) == EncodingOfLabel(charset));
            };
            const bool declared = std::any_of(after.metas.begin(), after.metas.end(), same);
            if (declared) continue;
        }
        const auto same = std::find_if(left.begin(), left.end(),
                                       [&](const ParsedMeta* other) { return other->attributes == meta.attributes; });
        if (same != left.end()) {
            left.erase(same);
            continue;
        }
        const BlockTag* tag = KindOf(meta);
        Fail(report, kNothingLost, where,
             meta.Shown() + " is gone" +
                 (tag == nullptr ? std::string(", and no column holds it")
                                 : ", and the row holds " + Guillemets(ShownText(CellOf(form, tag->column))) +
                                       " in " + std::string(tag->column)));
    }
}

// A robots tag under any name closing the page to engines, shown, or empty.
std::string ClosingTag(const ParsedPage& parsed) {
    for (const ParsedMeta& meta : parsed.metas) {
        const std::string name = AsciiLower(TrimAsciiSpace(meta.Get("name").value_or("")));
        const bool robots = name == "robots" || name == "robot" || name == "slurp" ||
                            (name.size() > 3 && name.compare(name.size() - 3, 3, "bot") == 0);
        if (!robots) continue;
        const std::string content = AsciiLower(meta.Get("content").value_or(""));
        std::size_t at = 0;
        while (at < content.size()) {
            const std::size_t end = content.find_first_of(", \t\n\r\f", at);
            const std::string word = content.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (word == "noindex" || word == "none") return meta.Shown();
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    return std::string();
}

void CheckAuditSeesClosed(const std::string& where, std::string_view page, const ParsedPage& parsed,
                          PropertyReport& report) {
    const std::string closing = ClosingTag(parsed);
    if (closing.empty()) return;
    // The page's entry as extraire makes it.
    const ExtractedPage extracted = ExtractPage(page);
    if (!extracted.problems.empty()) return;  // the audit names the page as refused
    const AuditEntry entry = AuditEntryOf("p.html", extracted);
    const std::string text = AsciiLower(AuditText({entry}));
    if (text.find("noindex") != std::string::npos || text.find("none") != std::string::npos) return;
    Fail(report, kAuditSeesClosed, where, closing + " closes the page to engines, and the audit does not say so");
}

// ---- Rows ----

std::string Repeated(std::string_view piece, std::size_t characters) {
    std::string text;
    while (CountCharacters(text) < characters) text += piece;
    return std::string(FirstCharacters(text, characters));
}

}  // namespace

bool ThroughTable(const PageForm& form, PageForm& read, std::string& why) {
    std::vector<std::string> header;
    for (const std::string_view column : TableColumns()) header.emplace_back(column);
    std::string table;
    AppendCsvRecord(table, header);
    AppendCsvRecord(table, RowCells("p.html", form));
    const PageTable parsed = ReadPageTable(table);
    if (!parsed.fatal.empty()) {
        why = parsed.fatal;
        return false;
    }
    if (!parsed.errors.empty() || parsed.rows.size() != 1) {
        why = parsed.errors.empty() ? "no row" : parsed.errors.front().text;
        return false;
    }
    read = parsed.rows.front().form;
    return true;
}

std::vector<NamedRow> RowsFor(const PageForm& unedited, RowSet set) {
    std::vector<NamedRow> rows;
    const auto add = [&rows](std::string name, const PageForm& form) {
        for (const NamedRow& row : rows) {
            if (SameForm(row.form, form)) return;
        }
        rows.push_back({std::move(name), form});
    };
    add("unedited", unedited);
    // The principal texts a row must have, where the page gives none.
    PageForm base = unedited;
    if (base.title.empty()) base.title = "Titre ajout\xC3\xA9";
    if (CountCharacters(base.url) < static_cast<std::size_t>(kMinimumUrlLength)) base.url = "http://www.exemple.fr/";
    if (base.description.empty()) base.description = "Description ajout\xC3\xA9" "e";
    if (base.keywords.empty()) base.keywords = "mots, ajout\xC3\xA9s";
    add("principal texts filled", base);
    const auto edit = [&](std::string name, auto change) {
        PageForm form = base;
        change(form);
        add(std::move(name), form);
    };

    edit("robots toutes", [](PageForm& f) { f.robots = RobotsChoice::AllPages; });
    edit("robots none", [](PageForm& f) { f.robots = RobotsChoice::None; });
    edit("description changed",
         [](PageForm& f) { f.description = "Une description toute neuve, avec des accents : \xC3\xA9t\xC3\xA9."; });
    edit("characters outside Windows-1252", [](PageForm& f) {
        f.title = "\xCE\xA9mega \xD0\xB6 \xF0\x9F\x98\x80";
        f.description = "Neige \xE2\x98\x83 et euro \xE2\x82\xAC";
    });
    edit("markup characters", [](PageForm& f) {
        f.title = "Tom & \"Jerry\" <b>";
        f.description = "a ]]> b &amp; c <!-- d -->";
        f.keywords = "<script>, &#937;";
    });
    if (set == RowSet::Few) return rows;

    static const std::pair<std::string_view, std::string_view> kNewTexts[] = {
        {"titre", "Nouveau titre : \xC3\xA9t\xC3\xA9 \xC3\xA0 la mer"},
        {"url", "http://www.exemple.fr/nouvelle-page.html"},
        {"mots-cles", "neuf, mots, cl\xC3\xA9s"},
        {"categorie", "Loisirs"},
        {"auteur", "L\xC3\xA9" "a Dupont"},
        {"email", "lea@exemple.fr"},
        {"copyright", "\xC2\xA9 2024 L\xC3\xA9" "a"},
        {"revisite", "30"},
    };
    for (const auto& newText : kNewTexts) {
        edit(std::string(newText.first) + " changed", [&](PageForm& f) { TextIn(f, newText.first) = newText.second; });
    }
    edit("robots premiere", [](PageForm& f) { f.robots = RobotsChoice::FirstPageOnly; });
    edit("langue none", [](PageForm& f) { f.language = LanguageChoice::None; });
    edit("langue fr", [](PageForm& f) { f.language = LanguageChoice::French; });
    edit("langue en", [](PageForm& f) { f.language = LanguageChoice::English; });
    edit("sans-cache toggled", [](PageForm& f) { f.noCache = !f.noCache; });
    edit("sans-historique toggled", [](PageForm& f) { f.noCacheNoHistory = !f.noCacheNoHistory; });
    edit("optional texts emptied", [](PageForm& f) {
        f.category.clear();
        f.author.clear();
        f.email.clear();
        f.copyright.clear();
        f.revisitDays.clear();
    });
    edit("past the window's bounds", [](PageForm& f) {
        f.url = "http://www.exemple.fr/" + Repeated("chemin/", 60);
        f.category = Repeated("Loisirs et voyages, ", 45);
        f.author = Repeated("L\xC3\xA9" "a ", 30);
        f.email = Repeated("lea", 70) + "@exemple.fr";
        f.copyright = Repeated("\xC2\xA9 L\xC3\xA9" "a ", 140);
        f.revisitDays = "123456789012345";
    });
    edit("at the checked bounds", [](PageForm& f) {
        f.title = Repeated("\xC3\xA9t\xC3\xA9 ", 100);
        f.description = Repeated("Description ", 200);
        f.keywords = Repeated("mot, ", 1000);
    });
    edit("formula-like starts", [](PageForm& f) {
        f.title = "=SOMME(A1:A3)";
        f.description = "+33 1 23 45 67 89";
        f.keywords = "-mots, cl\xC3\xA9s";
        f.author = "@lea";
    });
    edit("references as text", [](PageForm& f) {
        f.title = "&#937; &Omega; &amp;";
        f.url = "http://www.exemple.fr/?a=1&b=2&lt;";
    });
    edit("spaces at the ends", [](PageForm& f) {
        f.title = "  Titre  ";
        f.description = " d ";
        f.keywords = "k ";
    });
    return rows;
}

std::string AsItsAuthorMeantIt(std::string_view page, const PageFacts& facts) {
    std::string meant(page);
    if (facts.scan.titleEmptyElement && facts.scan.titleTag) {
        const ByteRange tag = *facts.scan.titleTag;
        meant.replace(tag.begin, tag.end - tag.begin, "<title></title>");
    }
    return meant;
}

void CheckPage(const std::string& where, std::string_view page, RowSet set, PropertyReport& report) {
    ++report.pages;
    const PageFacts facts = ExaminePage(page);
    const ParsedPage before = Parse(AsItsAuthorMeantIt(page, facts), facts.encoding);
    if (GumboReadsAsBrowsers(page)) CheckAuditSeesClosed(where, page, before, report);
    const ExtractedPage extracted = ExtractPage(page);
    if (!extracted.problems.empty()) {
        ++report.refusedPages;
        return;
    }
    CheckRoundTrip(where, page, report);
    for (const NamedRow& row : RowsFor(extracted.form, set)) {
        PageForm form;
        std::string why;
        if (!ThroughTable(row.form, form, why)) {
            ++report.rowsRefusedByTable;
            continue;
        }
        const std::string at = where + " / row " + row.name;
        ++report.stamps;
        const StampResult result = StampPage(page, form);
        if (result.outcome == StampOutcome::Refused) {
            ++report.refusedStamps;
            continue;
        }
        const std::string stamped = result.outcome == StampOutcome::Unchanged ? std::string(page) : result.page;
        const ParsedPage after = Parse(stamped, ExaminePage(stamped).encoding);
        // A tag whose value runs over other tags takes them with it: the run says so, naming them.
        const bool unclosedWarned = std::any_of(result.warnings.begin(), result.warnings.end(), [](const std::string& w) {
            return w.find("semble non ferm") != std::string::npos;
        });
        if (!unclosedWarned) CheckOnlyAllowedBytes(at, page, facts, stamped, before, after, report);
        // A row that changes nothing leaves the page as it is, whatever its tags say.
        const bool gumboReliable = GumboReadsAsBrowsers(page);
        if (result.outcome != StampOutcome::Unchanged && gumboReliable) CheckValuesReadBack(at, form, after, facts.xhtml, report);
        CheckXhtml(at, page, stamped, report);
        if (gumboReliable) CheckNothingLost(at, before, after, form, extracted.form, report);
        if (gumboReliable) CheckAuditSeesClosed(at + " (stamped)", stamped, after, report);
        CheckRoundTrip(at + " (stamped)", stamped, report);
    }
}
