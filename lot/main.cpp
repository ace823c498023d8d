// zelvoria-lot: the meta blocks of a whole site from one table of pages. This
// file reads the command line; each command has a file of its own.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "page.h"
#include "zelvoria_version.h"

namespace {

// The help text. Every line ends with a line end, as PrintText requires, and the version is joined
// into the text at compile time.
const char kHelp[] =
    "zelvoria-lot " ZELVORIA_VERSION_SHORT " \xE2\x80\x94 les balises meta de tout un site, depuis un tableau de pages.\n"
    "\n"
    "Utilisation :\n"
    "  zelvoria-lot verifier TABLEAU.csv [--site DOSSIER [--exclure MOTIF]...] [--fils N]\n"
    "      Lit et contr\xC3\xB4le le tableau (et, avec --site, chaque page qu'il nomme) ; n'\xC3\xA9" "crit rien.\n"
    "  zelvoria-lot appliquer TABLEAU.csv --site DOSSIER [--essai] [--fils N]\n"
    "      \xC3\x89" "crit le bloc de chaque ligne dans la t\xC3\xAAte de la page DOSSIER/<page>.\n"
    "      --essai : n'\xC3\xA9" "crit rien, dit pour chaque page ce qui serait fait.\n"
    "  zelvoria-lot extraire DOSSIER [-o TABLEAU.csv] [--rapport AUDIT.html] [--rapport-encodage utf-8|windows-1252] [--exclure MOTIF]... [--tout] [--fils N]\n"
    "      Relit chaque page .htm/.html du site et \xC3\xA9" "crit le tableau que lit appliquer (sortie standard\n"
    "      sans -o), puis l'audit du site (sur la sortie d'erreur ; avec --rapport, en page HTML).\n"
    "      L'audit nomme les dix premi\xC3\xA8res pages de chaque constat ; --tout les nomme toutes.\n"
    "  zelvoria-lot appliquer TABLEAU.csv --txt DOSSIER\n"
    "      \xC3\x89" "crit pour chaque ligne DOSSIER/<page>.txt, octet pour octet le fichier qu'enregistre la fen\xC3\xAAtre.\n"
    "\n"
    "Le tableau : CSV (s\xC3\xA9parateur , ou ;) en UTF-8 ou Windows-1252, ou texte Unicode (UTF-16 avec BOM,\n"
    "s\xC3\xA9parateur tabulation), une ligne d'en-t\xC3\xAAte nommant\n"
    "les colonnes page, titre, url, description, mots-cles (obligatoires), categorie, auteur, email,\n"
    "copyright, revisite, robots (toutes, premi\xC3\xA8re), langue (fr, en), sans-cache et sans-historique (oui, non).\n"
    "\n"
    "Code de sortie : 0 tout est fait ; 1 une ligne ou une page pose probl\xC3\xA8me ; 2 ligne de commande,\n"
    "tableau illisible ou site d\xC3\xA9j\xC3\xA0 en cours d'\xC3\xA9" "criture par une autre ex\xC3\xA9" "cution.\n"
    "\n"
    "--fils N (verifier, appliquer, extraire) : lit N pages \xC3\xA0 la fois, sur N fils d'ex\xC3\xA9" "cution ; par d\xC3\xA9" "faut,\n"
    "autant que le processeur a de c\xC5\x93urs. Ce qui est affich\xC3\xA9 et \xC3\xA9" "crit reste le m\xC3\xAAme, octet pour octet.\n"
    "\n"
    "Options : -h, --help (cette aide) ; --version.\n";

const char kSeeHelp[] = "zelvoria-lot --help pour l'aide.\n";

// The options that take a value, each to be given once at most.
constexpr const char* kValueOptions[] = {"--site", "--txt", "-o", "--rapport", "--rapport-encodage", "--fils"};

// The most threads --fils may ask for: more would only wait for the disk and each other.
constexpr unsigned kMostThreads = 64;

// The number of threads --fils gives (0 when it is not given), or nothing when it is no such number.
std::optional<unsigned> ThreadsAsked(const std::optional<std::string>& text) {
    // Anything longer than two digits is refused before stoul, so stoul never overflows. For
    // example, 08 gives 8, while 0, 65 and 100 give nothing.
    if (!text) return 0U;
    if (text->empty() || text->size() > 2 || text->find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const auto threads = static_cast<unsigned>(std::stoul(*text));
    if (threads < 1 || threads > kMostThreads) return std::nullopt;
    return threads;
}

// The first option of the command line given twice, or nothing.
std::optional<std::string> RepeatedOption(const std::vector<std::string>& arguments) {
    // Options are looked at in the order of kValueOptions, not the order of the command line. With
    // --fils 2 --site a --site b --fils 3, --site is the one reported. Both the separate form and
    // the name=value form are counted.
    for (const char* option : kValueOptions) {
        const std::string name = option;
        int count = 0;
        // Starts at 1, skipping the program name.
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            if (arguments[i] == name || arguments[i].rfind(name + "=", 0) == 0) ++count;
        }
        if (count > 1) return name;
    }
    return std::nullopt;
}

// The French words for what is wrong with a command line.
std::string UsageProblem(const CLI::ParseError& error) {
    const std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        // The extra argument is read after the first colon of CLI11's message. With no colon, find
        // gives npos, and npos plus 1 wraps to 0, so the whole message is used.
        const std::string extra(TrimAsciiSpace(what.substr(what.find(':') + 1)));
        return (extra.rfind('-', 0) == 0 ? "option inconnue : " : "argument en trop : ") + extra;
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) return "argument obligatoire manquant";
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) return "valeur manquante apr\xC3\xA8s une option";
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) return "--site et --txt ne vont pas ensemble";
    return "ligne de commande incorrecte (" + what + ")";
}

// Reads the command line and runs the command it names; returns the exit code.
int Run(const std::vector<std::string>& arguments) {
    // Checked before CLI11 parses anything, so this message names the repeated option itself.
    if (const std::optional<std::string> repeated = RepeatedOption(arguments)) {
        PrintText(std::cerr, "zelvoria-lot : l'option " + *repeated + " est donn\xC3\xA9" "e deux fois\n" + kSeeHelp);
        return kUsage;
    }
    CLI::App app("zelvoria-lot");
    // A path such as /sites/monsite is a path on every system, never an option.
    app.allow_windows_style_options(false);
    // With no arguments, set_help_flag removes CLI11's own help flag. Then -h and --help set a
    // plain flag, and the help printed is kHelp.
    app.set_help_flag();
    bool help = false;
    bool version = false;
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    // Zero subcommands are allowed so that --help or --version can stand alone, and one at most.
    app.require_subcommand(0, 1);
    // Together with the subcommands' fallthrough below, an option a subcommand does not know is
    // handed to this app. So -h or --version after a command still reach their flags.
    app.fallthrough();

    // tableName, site and threadsText are shared by several subcommands. Only one subcommand is
    // parsed in a run, so only one fills them.
    std::string tableName;
    std::optional<std::string> site;
    std::optional<std::string> threadsText;
    std::optional<std::string> textFolder;
    bool trial = false;
    CLI::App* check = app.add_subcommand("verifier");
    check->add_option("TABLEAU", tableName)->required();
    check->add_option("--site", site);
    // Shared by verifier and extraire through the two --exclure options.
    std::vector<std::string> excluded;
    check->add_option("--exclure", excluded);
    check->add_option("--fils", threadsText);
    CLI::App* apply = app.add_subcommand("appliquer");
    apply->add_option("TABLEAU", tableName)->required();
    CLI::Option* siteOption = apply->add_option("--site", site);
    CLI::Option* textOption = apply->add_option("--txt", textFolder);
    // Giving both raises an ExcludesError, which UsageProblem turns into its own message.
    siteOption->excludes(textOption);
    apply->add_flag("--essai", trial);
    apply->add_option("--fils", threadsText);
    std::string extractSite;
    std::optional<std::string> output;
    std::optional<std::string> report;
    // A label, not yet an encoding: EncodingOfLabel checks it once extraire has been parsed.
    std::string reportEncoding = "utf-8";
    CLI::App* extract = app.add_subcommand("extraire");
    extract->add_option("DOSSIER", extractSite)->required();
    extract->add_option("-o", output);
    extract->add_option("--rapport", report);
    extract->add_option("--rapport-encodage", reportEncoding);
    extract->add_option("--exclure", excluded);
    extract->add_option("--fils", threadsText);
    bool everyPage = false;
    extract->add_flag("--tout", everyPage);
    for (CLI::App* command : {check, apply, extract}) command->fallthrough();

    // CLI11's vector overload of parse takes the arguments in reverse order. Leaving out the last
    // element of the reversed range drops the program name; an empty list has none to drop.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - (arguments.empty() ? 0 : 1));
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        PrintLine(std::cerr, "zelvoria-lot : " + UsageProblem(error));
        PrintText(std::cerr, kSeeHelp);
        return kUsage;
    }
    // Help wins over version, and both win over every later check. So --help --fils 0 prints the
    // help and exits 0.
    if (help) {
        PrintText(std::cout, kHelp);
        return kDone;
    }
    if (version) {
        PrintText(std::cout, "zelvoria-lot " ZELVORIA_VERSION_SHORT "\n");
        return kDone;
    }
    // Checked for every command, including appliquer --txt, which does not use the number.
    const std::optional<unsigned> threads = ThreadsAsked(threadsText);
    if (!threads) {
        PrintText(std::cerr, "zelvoria-lot : --fils attend un nombre de 1 \xC3\xA0 " + std::to_string(kMostThreads) + "\n" +
                                 kSeeHelp);
        return kUsage;
    }
    if (check->parsed()) {
        // Checked before the table is read, so a misused option exits 2 with nothing read.
        if (!excluded.empty() && !site) {
            PrintText(std::cerr, "zelvoria-lot : --exclure va avec --site\n");
            return kUsage;
        }
        return CheckCommand(tableName, site, excluded, *threads);
    }
    if (extract->parsed()) {
        const std::optional<Encoding> encoding = EncodingOfLabel(reportEncoding);
        if (!encoding) {
            PrintText(std::cerr, "zelvoria-lot : --rapport-encodage vaut utf-8 ou windows-1252\n");
            return kUsage;
        }
        return ExtractCommand(extractSite, output, report, *encoding, excluded, everyPage, *threads);
    }
    if (apply->parsed()) {
        // --txt runs without --fils and refuses --essai.
        if (textFolder) {
            if (trial) {
                PrintText(std::cerr, "zelvoria-lot : --essai va avec --site\n");
                return kUsage;
            }
            return ApplyAsText(tableName, *textFolder);
        }
        if (!site) {
            PrintText(std::cerr, std::string("zelvoria-lot : appliquer demande --site DOSSIER ou --txt DOSSIER\n") + kSeeHelp);
            return kUsage;
        }
        return ApplyToSite(tableName, *site, trial, *threads);
    }
    // Reached when no subcommand was given and neither --help nor --version was set.
    PrintText(std::cerr, std::string("zelvoria-lot : commande manquante (verifier, appliquer, extraire)\n") + kSeeHelp);
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        PrepareConsole();
#ifdef ZELVORIA_FAILURE_HOOK
        // The two environment variables below are read only in builds that define
        // ZELVORIA_FAILURE_HOOK.
        std::string failures;
        if (const char* asked = std::getenv("ZELVORIA_PANNES")) failures = asked;
        std::string error;
        // A list of failures that cannot be read stops the run with exit 2 before any command
        // starts.
        if (!InjectFailures(failures, error)) {
            PrintLine(std::cerr, "zelvoria-lot : ZELVORIA_PANNES : " + error);
            return kUsage;
        }
        if (const char* marker = std::getenv("ZELVORIA_ATTENTE")) PauseBeforeCommit(PathFromUtf8(marker));
#endif
        return Run(Utf8Arguments(argc, argv));
    } catch (const std::exception& error) {
        // Out of memory, or a file system failure no step above expected.
        PrintLine(std::cerr, std::string("zelvoria-lot : erreur inattendue, arr\xC3\xAAt : ") + error.what());
    } catch (...) {
        PrintText(std::cerr, "zelvoria-lot : erreur inattendue, arr\xC3\xAAt\n");
    }
    // Reached only after an exception, which exits with code 1 once the message is printed.
    return kProblems;
}
