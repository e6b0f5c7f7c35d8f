/*
 * Tests the installer's message tables after TranslateMessages has rewritten them for display, and
 * the GlyphTranslation byte table that the rewrite leans on. MessagesTest runs the translation
 * before every test and puts CurrentLanguage back to English afterwards, so tests that switch
 * languages cannot leak that choice into later ones. The message tests check each text byte for
 * byte against kExpected, that each table ends in a null slot right after its last message, and
 * that a second translation changes nothing. They also check that Message follows CurrentLanguage
 * while MessageIn ignores it. The glyph tests pin the table's values and check that each result
 * maps to itself.
 */
#include "app/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Every message as the screens must show it, in code page 437, by language and number.
// clang-format off
const char* const kExpected[kLanguageCount][kMessageCount] = {
    {  // English
        /*  0 */ "English",
        /*  1 */ "French",
        /*  2 */ "German",
        /*  3 */ "Spanish",
        /*  4 */ "Italian",
        /*  5 */ "Ok",
        /*  6 */ "Abort",
        /*  7 */ "ERROR: You must install a mouse driver to run this program!",
        /*  8 */ "ERROR: File not found -",
        /*  9 */ "Drive",
        /* 10 */ "Free",
        /* 11 */ "Install Utility",
        /* 12 */ "Copyright (c) The Morvante Team",
        /* 13 */ "All Rights Reserved.",
        /* 14 */ "Installation Aborted!",
        /* 15 */ "Please Select A Drive To Install To",
        /* 16 */ "Hard Drive Space Required:",
        /* 17 */ "Will Be Installed",
        /* 18 */ "To The Following Directory:",
        /* 19 */ "Installation complete",
        /* 20 */ "Click OK to",
        /* 21 */ "proceed to hardware setup",
        /* 22 */ "Installing to your hard drive",
        /* 23 */ "Please Wait",
        /* 24 */ "Error: Unable to create/write to directory",
        /* 25 */ "Please re-enter directory path.",
        /* 26 */ "Reselect Drive",
        /* 27 */ "Install",
        /* 28 */ "Directory already exists, overwrite ?",
        /* 29 */ "Cancel",
    },
    {  // French
        /*  0 */ "Anglais",
        /*  1 */ "Fran\x87" "ais",
        /*  2 */ "Allemand",
        /*  3 */ "Espagnol",
        /*  4 */ "Italien",
        /*  5 */ "OK",
        /*  6 */ "Annuler",
        /*  7 */ "ERREUR: Pour lancer le jeu, vous devez installer le pilote de la souris !",
        /*  8 */ "ERREUR: Fichier non trouv\x82",
        /*  9 */ "Lecteur",
        /* 10 */ "Libre",
        /* 11 */ "Installer le logiciel",
        /* 12 */ "Copyright (c) The Morvante Team",
        /* 13 */ "Tous droits r\x82serv\x82s.",
        /* 14 */ "L'installation a \x82" "chou\x82 !",
        /* 15 */ "S\x82lectionnez le lecteur A pour l'installation",
        /* 16 */ "Espace disque dur minimum requis:",
        /* 17 */ "Installer",
        /* 18 */ "dans le r\x82pertoire suivant:",
        /* 19 */ "Installation termin\x82" "e",
        /* 20 */ "Cliquez sur OK pour",
        /* 21 */ "proc\x82" "der \x85 la configuration du mat\x82riel",
        /* 22 */ "Installation sur le disque dur",
        /* 23 */ "Veuillez patienter...",
        /* 24 */ "Erreur: Impossible de cr\x82" "er/d'\x82" "crire dans ce r\x82pertoire",
        /* 25 */ "Entrez \x85 nouveau le chemin d'acc\x8As du r\x82pertoire.",
        /* 26 */ "S\x82lectionnez \x85 nouveau le lecteur",
        /* 27 */ "Installation",
        /* 28 */ "Le r\x82pertoire existe d\x82j\x83, le remplacer ?",
        /* 29 */ "Annuler",
    },
    {  // German
        /*  0 */ "Englisch",
        /*  1 */ "Franz\x94sisch",
        /*  2 */ "Deutsch",
        /*  3 */ "Spanisch",
        /*  4 */ "Italienisch",
        /*  5 */ "Ok",
        /*  6 */ "Abbrechen",
        /*  7 */ "FEHLERMELDUNG: F\x81r die Ausf\x81hrung dieses Programms m\x81ssen Sie einen "
                 "Maustreiber installieren!",
        /*  8 */ "FEHLERMELDUNG: Datei nicht gefunden -",
        /*  9 */ "Laufwerk",
        /* 10 */ "Frei",
        /* 11 */ "Installationsprogramm",
        /* 12 */ "Copyright (c) The Morvante Team",
        /* 13 */ "Alle Rechte vorbehalten.",
        /* 14 */ "Installation abgebrochen!",
        /* 15 */ "W\x84hlen Sie f\x81r die Installation bitte ein Laufwerk aus",
        /* 16 */ "Ben\x94tigter Speicherplatz auf der Festplatte:",
        /* 17 */ "wird installiert",
        /* 18 */ "ins folgende Verzeichnis:",
        /* 19 */ "Installation abgeschlossen",
        /* 20 */ "Klicken Sie auf OK, um",
        /* 21 */ "mit dem Hardware-Setup fortzufahren",
        /* 22 */ "Installiere auf Ihrer Festplatte",
        /* 23 */ "Bitte warten",
        /* 24 */ "Fehlermeldung: Verzeichnis konnte nicht erzeugt/beschrieben werden",
        /* 25 */ "Geben Sie den Verzeichnis-Pfad bitte erneut ein.",
        /* 26 */ "W\x84hlen Sie erneut das Laufwerk aus",
        /* 27 */ "Installieren",
        /* 28 */ "Verzeichnis existiert bereits, \x9A" "berschreiben ?",
        /* 29 */ "Abbrechen",
    },
    {  // Spanish
        /*  0 */ "Ingl\x82s",
        /*  1 */ "Franc\x82s",
        /*  2 */ "Alem\xA0n",
        /*  3 */ "Espa\xA4ol",
        /*  4 */ "Italiano",
        /*  5 */ "Aceptar",
        /*  6 */ "Interrumpir",
        /*  7 */ "ERROR: \xADPara ejecutar este programa debe instalar un controlador de rat\xA2n!",
        /*  8 */ "ERROR: Archivo no encontrado -",
        /*  9 */ "Unidad",
        /* 10 */ "Libre",
        /* 11 */ "Instalar Utilidad",
        /* 12 */ "Copyright (c) The Morvante Team",
        /* 13 */ "Todos los derechos reservados.",
        /* 14 */ "\xADInstalaci\xA2n interrumpida!",
        /* 15 */ "Seleccione la unidad en que desee instalar el juego",
        /* 16 */ "Espacio necesario en disco duro:",
        /* 17 */ "Se instalar\xA0",
        /* 18 */ "En el siguiente directorio:",
        /* 19 */ "Instalaci\xA2n terminada",
        /* 20 */ "Haga clic en Aceptar para",
        /* 21 */ "continuar configurando el hardware",
        /* 22 */ "Instalando en el disco duro",
        /* 23 */ "Por favor, espere",
        /* 24 */ "Error: Imposible crear/escribir en el directorio",
        /* 25 */ "Vuelva a introducir la ruta de acceso al directorio.",
        /* 26 */ "Vuelva a seleccionar la unidad",
        /* 27 */ "Instalar",
        /* 28 */ "El directorio existe, \xA8sobreescribir?",
        /* 29 */ "Cancelar",
    },
    {  // Italian
        /*  0 */ "Inglese",
        /*  1 */ "Francese",
        /*  2 */ "Tedesco",
        /*  3 */ "Spagnolo",
        /*  4 */ "Italiano",
        /*  5 */ "Ok",
        /*  6 */ "Interrompi",
        /*  7 */ "ERRORE: Installa un driver del mouse per eseguire questo programma!",
        /*  8 */ "ERRORE: File non trovato -",
        /*  9 */ "Unit\x85",
        /* 10 */ "Liberi",
        /* 11 */ "Installa Utility",
        /* 12 */ "Copyright (c) The Morvante Team",
        /* 13 */ "Tutti i diritti riservati.",
        /* 14 */ "Tentativo di installazione fallito!",
        /* 15 */ "Seleziona unit\x85 A per installarlo su",
        /* 16 */ "Spazio su disco richiesto:",
        /* 17 */ "Verr\x85 installato",
        /* 18 */ "nella seguente directory:",
        /* 19 */ "Installazione completata",
        /* 20 */ "Fai clic su OK per",
        /* 21 */ "effettuare configurazione hardware",
        /* 22 */ "Installazione sull'hard disk",
        /* 23 */ "Attendere",
        /* 24 */ "Errore: Impossibile creare/scrivere nella directory",
        /* 25 */ "Reinserisci percorso directory.",
        /* 26 */ "Riseleziona unit\x85",
        /* 27 */ "Installa",
        /* 28 */ "La Directory esiste gi\x85, sostituirla ?",
        /* 29 */ "Annulla",
    },
};
// clang-format on

// TranslateMessages rewrites global texts; it is idempotent, so every test may run it first
// whatever ran before. Tests that choose a language put English back.
class MessagesTest : public ::testing::Test {
  protected:
    // Every expected string is in code page 437, so the translation must have run before any
    // comparison. Running it in every test also makes each test independent of the order gtest
    // picks.
    void SetUp() override { TranslateMessages(); }
    // Restoring English here is what lets NoMouseMessageIsEnglishUntilALanguageIsChosen assert
    // English even when a language-switching test ran just before it.
    void TearDown() override { CurrentLanguage = kEnglish; }
};

// Copies of every text, walking each table to its null slot as the translation does.
std::vector<std::string> SnapshotTexts() {
    // Texts are copied into std::string so that a later rewrite of the global buffers cannot
    // change the snapshot being compared.
    std::vector<std::string> texts;
    for (MessageTable* table : MessageTables) {
        // Each table is walked through its first element until the null slot, so a missing or
        // early null changes the number of texts collected.
        for (char* const* slot = *table; *slot != nullptr; ++slot) texts.emplace_back(*slot);
    }
    return texts;
}

// EXPECT_STREQ compares contents, not addresses, so texts that share storage still pass here as
// long as their bytes match.
TEST_F(MessagesTest, EveryMessageReadsAsExpectedInCodePage437) {
    for (LanguageId language = 0; language < kLanguageCount; ++language) {
        for (MessageId id = 0; id < kMessageCount; ++id) {
            EXPECT_STREQ(MessageIn(id, language), kExpected[language][id])
                << "language " << language << ", message " << id;
        }
        // The slot just past the last message must be null, since every walker in this file stops
        // only at a null slot.
        EXPECT_EQ((*MessageTables[language])[kMessageCount], nullptr) << "language " << language;
    }
}

TEST_F(MessagesTest, NoTableHoldsACodeFromC0On) {
    for (LanguageId language = 0; language < kLanguageCount; ++language) {
        int slots = 0;
        for (char* const* slot = *MessageTables[language]; *slot != nullptr; ++slot, ++slots) {
            for (const char* code = *slot; *code != '\0'; ++code) {
                // The cast matters where char is signed: '\x82' would read as -126 and always be
                // below 0xC0, so without it the check could never fail. As uint8_t it reads as
                // 130.
                EXPECT_LT(static_cast<uint8_t>(*code), 0xC0)
                    << "language " << language << ", message " << slots;
            }
        }
        // Counting slots up to the null proves each table holds exactly kMessageCount texts. A
        // null placed early or late fails here, even if the per-byte checks pass.
        EXPECT_EQ(slots, kMessageCount) << "language " << language;
    }
}

// SetUp has already translated once, so this compares the state after one pass with the state
// after a further pass. Any byte the second pass alters shows up as a mismatch in the vectors.
TEST_F(MessagesTest, TranslatingAgainChangesNothing) {
    const std::vector<std::string> before = SnapshotTexts();
    TranslateMessages();
    EXPECT_EQ(SnapshotTexts(), before);
}

// The kExpected rows give the same text for Abort and Cancel in French and in German.
TEST_F(MessagesTest, FrenchAndGermanUseOneTextForAbortAndCancel) {
    // EXPECT_EQ on const char* compares pointers, so the two ids must reach one shared string, not
    // two copies with equal text.
    EXPECT_EQ(MessageIn(kMsgAbort, kFrench), MessageIn(kMsgCancel, kFrench));
    EXPECT_EQ(MessageIn(kMsgAbort, kGerman), MessageIn(kMsgCancel, kGerman));
}

// CurrentLanguage is read directly rather than set, so this checks the start-up default, kept by
// TearDown.
TEST_F(MessagesTest, NoMouseMessageIsEnglishUntilALanguageIsChosen) {
    // ASSERT stops the test here: if the language was not restored, the string check below would
    // only report a misleading mismatch.
    ASSERT_EQ(CurrentLanguage, kEnglish) << "the run starts in English; tests must restore it";
    EXPECT_STREQ(Message(kMsgNoMouse),
                 "ERROR: You must install a mouse driver to run this program!");
}

// Only CurrentLanguage changes between passes, so any difference in Message's result must come
// from that global.
TEST_F(MessagesTest, MessageFollowsCurrentLanguage) {
    for (LanguageId language = 0; language < kLanguageCount; ++language) {
        CurrentLanguage = language;
        for (MessageId id = 0; id < kMessageCount; ++id) {
            EXPECT_STREQ(Message(id), kExpected[language][id])
                << "language " << language << ", message " << id;
        }
    }
}

// Every language is set as current in turn, and every message in every language is looked up each
// time. If MessageIn consulted the global, at least one pairing of current and requested language
// would disagree with kExpected.
TEST_F(MessagesTest, MessageInIgnoresCurrentLanguage) {
    for (LanguageId current = 0; current < kLanguageCount; ++current) {
        CurrentLanguage = current;
        for (LanguageId language = 0; language < kLanguageCount; ++language) {
            for (MessageId id = 0; id < kMessageCount; ++id) {
                EXPECT_STREQ(MessageIn(id, language), kExpected[language][id])
                    << "current " << current << ", language " << language << ", message " << id;
            }
        }
    }
}

// These cases tie each named id to its English text, so renumbering an id or reordering a table
// breaks this test, not just a screen.
TEST_F(MessagesTest, NamedIdsSelectTheirMessages) {
    struct Case {
        MessageId id;
        const char* english;
    };
    const Case cases[] = {
        {kMsgNameEnglish, "English"},
        {kMsgNameFrench, "French"},
        {kMsgNameGerman, "German"},
        {kMsgNameSpanish, "Spanish"},
        {kMsgNameItalian, "Italian"},
        {kMsgOk, "Ok"},
        {kMsgAbort, "Abort"},
        {kMsgNoMouse, "ERROR: You must install a mouse driver to run this program!"},
        {kMsgFileNotFound, "ERROR: File not found -"},
        {kMsgDrive, "Drive"},
        {kMsgFree, "Free"},
        {kMsgTitle, "Install Utility"},
        {kMsgCopyright, "Copyright (c) The Morvante Team"},
        {kMsgRightsReserved, "All Rights Reserved."},
        {kMsgAborted, "Installation Aborted!"},
        {kMsgSelectDrive, "Please Select A Drive To Install To"},
        {kMsgSpaceRequired, "Hard Drive Space Required:"},
        {kMsgWillBeInstalled, "Will Be Installed"},
        {kMsgToDirectory, "To The Following Directory:"},
        {kMsgInstallComplete, "Installation complete"},
        {kMsgClickOk, "Click OK to"},
        {kMsgProceedToSetup, "proceed to hardware setup"},
        {kMsgInstalling, "Installing to your hard drive"},
        {kMsgPleaseWait, "Please Wait"},
        {kMsgDirectoryError, "Error: Unable to create/write to directory"},
        {kMsgReenterPath, "Please re-enter directory path."},
        {kMsgReselectDrive, "Reselect Drive"},
        {kMsgInstall, "Install"},
        {kMsgOverwrite, "Directory already exists, overwrite ?"},
        {kMsgCancel, "Cancel"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(MessageIn(c.id, kEnglish), c.english) << "message " << c.id;
    }
}

// This test uses TEST rather than the fixture because the glyph table is checked as it stands,
// with no translation or language state involved.
TEST(GlyphTranslationTest, CodesBelowC0PassUnchangedExceptB5) {
    for (int code = 0; code < 0xC0; ++code) {
        // Every code below 0xC0 but one must map to itself: 0x41 gives 0x41, while 0xB5 alone
        // gives 0xA0.
        const int expected = code == 0xB5 ? 0xA0 : code;
        EXPECT_EQ(GlyphTranslation[code], expected) << "code " << code;
    }
}

// The font codes for C0h..FFh, a row of sixteen codes each.
// clang-format off
const uint8_t kLettersFromC0[64] = {
    0x85, 0xA0, 0x83, 0x23, 0x8E, 0x8F, 0x92, 0x80, 0x8A, 0x90, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0x23, 0xA5, 0x95, 0xA2, 0x93, 0x23, 0x99, 0x23, 0x23, 0x97, 0xA3, 0x9A, 0x9A, 0x23, 0x23, 0x23,
    0x85, 0xA0, 0x83, 0x23, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0x23, 0xA4, 0x95, 0xA2, 0x93, 0x23, 0x94, 0x23, 0x23, 0x97, 0xA3, 0x96, 0x81, 0x23, 0x23, 0x98,
};
// clang-format on

TEST(GlyphTranslationTest, LettersFromC0MapToCodePage437OrHash) {
    // The index into kLettersFromC0 is code minus 0xC0. For example, 0xC0 reads entry 0, which is
    // 0x85, and 0xD0 reads entry 16, the first of the second row, which is 0x23.
    for (int code = 0xC0; code < 0x100; ++code) {
        EXPECT_EQ(GlyphTranslation[code], kLettersFromC0[code - 0xC0]) << "code " << code;
    }
}

// Each result must be a fixed point, so a second pass through the table leaves any byte where the
// first pass put it. For example, 0xB5 gives 0xA0, and 0xA0 gives 0xA0. Likewise 0xC0 gives 0x85,
// which gives 0x85.
TEST(GlyphTranslationTest, EveryResultIsBelowC0AndMapsToItself) {
    for (int code = 0; code < 256; ++code) {
        const uint8_t result = GlyphTranslation[code];
        // This bound also keeps every translated text within the range that
        // NoTableHoldsACodeFromC0On checks.
        EXPECT_LT(result, 0xC0) << "code " << code;
        EXPECT_EQ(GlyphTranslation[result], result) << "code " << code;
    }
}

}  // namespace
