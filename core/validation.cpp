/*
 * Turns the lengths of the four principal texts into the error boxes to show and a yes or no for
 * generating. Each over-long text adds its own message, in the order title, description, keywords,
 * and a missing principal text adds one last message.
 */
#include "validation.h"

#include "form_fields.h"
#include "page_form.h"

namespace {

// The error boxes, in the order they are shown. Windows-1252 text.
const ValidationMessage kTitleTooLong = {
    "Le titre ne doit pas faire plus de 100 caract\xE8res.", "Erreur dans le titre"};
const ValidationMessage kDescriptionTooLong = {
    "La description ne doit pas faire plus de 200 caract\xE8res.", "Erreur dans la description"};
const ValidationMessage kKeywordsTooLong = {
    "Les mots-cl\xE9s ne doit pas faire plus de 1000 caract\xE8res.",
    "Erreur dans la liste des mots-cl\xE9s."};
const ValidationMessage kPrincipalMissing = {
    "Il manque les informations principales.\n\n\t- Le titre\n\t- La description\n\t- Les "
    "mots-cl\xE9s\n\t- Ou l'url.",
    "Erreur..."};

}  // namespace

ValidationOutcome ValidatePageLengths(const FieldLengths& lengths) {
    ValidationOutcome outcome;
    bool lengthsFit = true;
    if (lengths.title > PageFormBounds::kTitle) {
        outcome.messages.push_back(kTitleTooLong);
        lengthsFit = false;
    }
    if (lengths.description > PageFormBounds::kDescription) {
        outcome.messages.push_back(kDescriptionTooLong);
        lengthsFit = false;
    }
    if (lengths.keywords > PageFormBounds::kKeywords) {
        outcome.messages.push_back(kKeywordsTooLong);
        lengthsFit = false;
    }
    // The URL must be longer than the prefix the box opens with: with the 7-character prefix, a
    // length of 7 counts as missing and 8 passes.
    const bool principalComplete = lengths.title != 0 && lengths.description != 0 &&
                                   lengths.keywords != 0 && lengths.url >= kMinimumUrlLength;
    if (!principalComplete) {
        outcome.messages.push_back(kPrincipalMissing);
        // Leaves mayGenerate false; any length messages already queued are still shown before this
        // one.
        return outcome;
    }
    // Reached only when every principal text is present; generating still needs all three lengths
    // to fit.
    outcome.mayGenerate = lengthsFit;
    return outcome;
}
