// Length checks of the four principal texts before a block is generated.
#ifndef ZELVORIA_CORE_VALIDATION_H
#define ZELVORIA_CORE_VALIDATION_H

#include <vector>

// Lengths in characters (bytes) of the texts as the window holds them.
struct FieldLengths {
    int title = 0;
    int url = 0;
    int description = 0;
    int keywords = 0;
};

// One error box: both texts point into a fixed table that lives forever.
struct ValidationMessage {
    const char* text;
    const char* caption;
};

struct ValidationOutcome {
    std::vector<ValidationMessage> messages;  // to show in this order
    bool mayGenerate = false;
};

// Decides which messages to show and whether to generate; the caller owns the result.
ValidationOutcome ValidatePageLengths(const FieldLengths& lengths);

#endif
