// Round trip of a site: a form stamped into a page, read back by extraction
// (the title from the title element, robots through their mapping), written as
// a table row and read again must give the same form, and stamping the stamped
// page again must change nothing; the texts the window cuts go well past its
// bounds, since a table's values are written whole.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "csv.h"
#include "extract.h"
#include "form_fields.h"
#include "page.h"
#include "page_table.h"
#include "sample_forms.h"
#include "stamp.h"
#include "text.h"

namespace {

// Pages of each kind the program meets: encodings, line ends, own tags, an old
// block, a head the parser opens itself, credit comments in a footer.
const char* const kPages[] = {
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>T</title>\n</head>\n<body>x</body></html>\n",
    "<HTML>\r\n<HEAD><TITLE>Caf\xE9</TITLE></HEAD>\r\n<BODY></BODY></HTML>",
    "\xEF\xBB\xBF<html><head><meta name=\"description\" content=\"old\">\n<meta name=keywords content=k></head></html>",
    ("<html><head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\n"
     "<!-- Zelvoria par Dravenel, http://www.zelvoria.example//-->\n<meta name=\"Title\" content=\"x\">\n"
     "<!-- Zelvoria par Dravenel, http://www.zelvoria.example//-->\n</head></html>"),
    "<meta charset=\"utf-8\"><title>T</title><html><head><meta name=\"Author\" content=\"x\"></head><body>",
    ("<HTML>\r\n<TITLE>\xC3\x89t\xC3\xA9</TITLE>\r\n<META NAME=\"Description\" CONTENT=\"vieille\">\r\n<BODY>\r\n"
     "<P><!-- Zelvoria par Dravenel, http://www.zelvoria.example//--></P>\r\n</BODY></HTML>"),
    ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
     "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\" /><style type=\"text/css\">\n"
     "TD {font-family: Verdana}\n</style><title>libfoo</title></head><body></body></html>\n"),
    ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
     "<meta name=\"robots\" content=\"noindex\" />\n</head>\n<body></body></html>\n"),
    ("<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html\">\r\n<META NAME=\"ROBOTS\" "
     "CONTENT=\"NOINDEX\">\r\n<title>Tom &amp;\r\n  Jerry</title>\r\n</head><body></body></html>"),
};

// A text as a table cell may hold it: UTF-8, no control characters, a few characters outside Windows-1252.
std::string CellText(FuzzedDataProvider& data, std::size_t bound) {
    const std::string raw = data.ConsumeRandomLengthString(bound);
    std::string text;
    for (const char c : raw) {
        if (c == '\x01') {
            text += "\xD0\x96";  // a Cyrillic letter
        } else if (c == '\x02') {
            text += "\xF0\x9F\x98\x80";  // a character beyond the first plane
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7F' && c != '\x81' && c != '\x8D' && c != '\x8F' &&
                   c != '\x90' && c != '\x9D') {  // no control character: a page's are read as spaces
            text += Windows1252ToUtf8(std::string(1, c));
        }
    }
    return std::string(FirstCharacters(text, bound));
}

// How many characters a text may have: the checked bounds, three times the window's for the texts it cuts.
std::size_t MostCharacters(const FormTextField& field) {
    const auto bound = static_cast<std::size_t>(field.bound);
    return field.rule == BoundRule::Checked ? bound : 3 * bound + 20;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    PageForm form;
    for (const FormTextField& field : kFormTextFields) form.*field.member = CellText(data, MostCharacters(field));
    std::string digits;
    for (const char c : form.revisitDays) {
        if (c >= '0' && c <= '9') digits += c;
    }
    form.revisitDays = digits;
    form.url = std::string(kUrlPrefix) + "w" + form.url;  // long enough to count as typed
    if (form.title.empty()) form.title = "t";
    if (form.description.empty()) form.description = "d";
    if (form.keywords.empty()) form.keywords = "k";
    form.robots = data.PickValueInArray({RobotsChoice::None, RobotsChoice::AllPages, RobotsChoice::FirstPageOnly});
    form.language = data.PickValueInArray({LanguageChoice::None, LanguageChoice::French, LanguageChoice::English});
    form.noCache = data.ConsumeBool();
    form.noCacheNoHistory = data.ConsumeBool();
    const std::string page = data.PickValueInArray(kPages);

    const StampResult stamped = StampPage(page, form);
    if (stamped.outcome == StampOutcome::Refused) {
        // Only a character a Windows-1252 page cannot hold may refuse these pages.
        CHECK(!EncodeForm(form, Encoding::Windows1252, false, nullptr));
        CHECK(ExaminePage(page).encoding == Encoding::Windows1252);
        return 0;
    }
    CHECK(stamped.outcome != StampOutcome::Unchanged);
    CHECK(StampPage(stamped.page, form).outcome == StampOutcome::Unchanged);

    const ExtractedPage extracted = ExtractPage(stamped.page);
    CHECK(extracted.problems.empty());
    CHECK(extracted.fromBlock);
    // What the page's own tags say beside the block may be reported; the block's own values never are.
    for (const std::string& value : extracted.unmapped) CHECK(value.find("d\xC3\xA9saccord") == std::string::npos);
    CHECK(extracted.titleElements == 1);
    CHECK(extracted.titleFromElement == !CollapseWhitespace(form.title).empty());
    CHECK(FormValues(extracted.form) == FormValues(form));

    // The row as extraction writes it, read back as appliquer reads it.
    std::string table;
    std::vector<std::string> header;
    for (const std::string_view column : TableColumns()) header.emplace_back(column);
    AppendCsvRecord(table, header);
    AppendCsvRecord(table, RowCells("p.htm", extracted.form));
    const PageTable read = ReadPageTable(table);
    CHECK(read.fatal.empty());
    CHECK(read.errors.empty());
    CHECK(read.rows.size() == 1);
    CHECK(FormValues(read.rows[0].form) == FormValues(form));
    return 0;
}
