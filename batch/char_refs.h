// HTML character references (&eacute; &#233; &#xE9;) turned into the text they
// stand for, the way a browser reads a page. In an attribute value a legacy name
// without ';' followed by '=', a letter or a digit stays as written (query
// strings). CR and NUL are left alone; bytes that are not UTF-8 pass through.
#ifndef ZELVORIA_BATCH_CHAR_REFS_H
#define ZELVORIA_BATCH_CHAR_REFS_H

#include <string>
#include <string_view>

// Decodes the character references of HTML text as a browser's tokenizer does; UTF-8 in, UTF-8 out, caller owns the result.
std::string DecodeCharacterReferences(std::string_view utf8, bool inAttributeValue);

#endif
