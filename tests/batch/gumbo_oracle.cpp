// The head of a page read with gumbo, the HTML5 parser Debian ships as libgumbo-dev.
#include "gumbo_oracle.h"

#include <gumbo.h>

#include <memory>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Frees gumbo's tree when the reader is done with it.
struct OutputDeleter {
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

// The first HTML element child of parent with the given tag, or nullptr; gumbo owns it.
const GumboNode* FirstChildElement(const GumboNode* parent, GumboTag tag) {
    const GumboVector& children = parent->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const GumboNode* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag &&
            child->v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
            return child;
        }
    }
    return nullptr;
}

// The attributes of an element as the parser decoded them; the caller owns the copy.
OracleMeta MetaOf(const GumboNode* meta) {
    OracleMeta result;
    const GumboVector& attributes = meta->v.element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
        const GumboAttribute* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
        result.attributes.push_back({attribute->name, attribute->value});
    }
    return result;
}

// The text children of an element joined; gumbo splits whitespace-only runs into their own node type.
std::string TextOf(const GumboNode* element) {
    std::string text;
    const GumboVector& children = element->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const GumboNode* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) text += child->v.text.text;
    }
    return text;
}

}  // namespace

OracleHead ParseHeadWithOracle(std::string_view utf8Document) {
    OracleHead result;
    // An empty view may carry no pointer at all; gumbo wants a buffer.
    const char* buffer = utf8Document.empty() ? "" : utf8Document.data();
    // Browsers drop a leading byte order mark before parsing; gumbo 0.10.1 does
    // not (it reads U+FEFF as text, which implies head and body), so skip it here.
    std::string_view parsed(buffer, utf8Document.size());
    if (parsed.substr(0, kUtf8Bom.size()) == kUtf8Bom) parsed.remove_prefix(kUtf8Bom.size());
    const std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, parsed.data(), parsed.size()));
    if (!output || output->root == nullptr) return result;

    const std::size_t skipped = static_cast<std::size_t>(parsed.data() - buffer);
    const GumboNode* body = FirstChildElement(output->root, GUMBO_TAG_BODY);
    if (body == nullptr) body = FirstChildElement(output->root, GUMBO_TAG_FRAMESET);
    result.bodyStart = body == nullptr ? utf8Document.size() : skipped + body->v.element.start_pos.offset;

    const GumboNode* head = FirstChildElement(output->root, GUMBO_TAG_HEAD);
    if (head == nullptr) return result;

    // original_tag points into the caller's buffer, so its end gives the offset
    // counted from the very first byte, BOM included; gumbo's own start_pos.offset
    // counts from where it was told to start, after the BOM.
    const GumboStringPiece& tag = head->v.element.original_tag;
    if ((head->parse_flags & GUMBO_INSERTION_IMPLIED) == 0 && tag.data != nullptr && tag.length > 0) {
        result.hasStartTag = true;
        result.startTagEnd = static_cast<std::size_t>(tag.data + tag.length - buffer);
    }

    const GumboVector& children = head->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const GumboNode* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) {
            result.children.push_back(
                {gumbo_normalized_tagname(child->v.element.tag), skipped + child->v.element.start_pos.offset});
        } else if (child->type == GUMBO_NODE_COMMENT || child->type == GUMBO_NODE_TEXT ||
                   child->type == GUMBO_NODE_CDATA) {
            result.children.push_back({child->type == GUMBO_NODE_COMMENT ? "#comment" : "#text",
                                       skipped + child->v.text.start_pos.offset});
        }
        if (child->type == GUMBO_NODE_COMMENT) {
            result.comments.push_back({skipped + child->v.text.start_pos.offset, child->v.text.text});
            continue;
        }
        if (child->type != GUMBO_NODE_ELEMENT || child->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) continue;
        if (child->v.element.tag == GUMBO_TAG_META) {
            result.metas.push_back(MetaOf(child));
        } else if (child->v.element.tag == GUMBO_TAG_TITLE) {
            if (!result.hasTitle) result.titleText = TextOf(child);
            result.hasTitle = true;
            ++result.titleCount;
        }
    }
    return result;
}
