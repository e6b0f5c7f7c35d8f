#include "app/messages.h"

namespace {

// The texts are stored in the font's code (code page 437) already, except for the German
// umlauts of messages 1, 7, 15, 16 and 26, which are stored as ISO 8859-1 codes (E4h ä,
// F6h ö, FCh ü) and only become font codes in TranslateMessages. Each text is a named
// array so that it is writable and several slots can point to it. A number missing from a
// language's list is a shared text: see the tables below. A literal is split after an
// escape that a hex-digit letter follows, which would otherwise extend the escape.

// clang-format off
// English (0).
char En00[] = "English";
char En01[] = "French";
char En02[] = "German";
char En03[] = "Spanish";
char En04[] = "Italian";
char En06[] = "Abort";
char En07[] = "ERROR: You must install a mouse driver to run this program!";
char En08[] = "ERROR: File not found -";
char En09[] = "Drive";
char En10[] = "Free";
char En11[] = "Install Utility";
char En13[] = "All Rights Reserved.";
char En14[] = "Installation Aborted!";
char En15[] = "Please Select A Drive To Install To";
char En16[] = "Hard Drive Space Required:";
char En17[] = "Will Be Installed";
char En18[] = "To The Following Directory:";
char En19[] = "Installation complete";
char En20[] = "Click OK to";
char En21[] = "proceed to hardware setup";
char En22[] = "Installing to your hard drive";
char En23[] = "Please Wait";
char En24[] = "Error: Unable to create/write to directory";
char En25[] = "Please re-enter directory path.";
char En26[] = "Reselect Drive";
char En27[] = "Install";
char En28[] = "Directory already exists, overwrite ?";
char En29[] = "Cancel";

// French (1).
char Fr00[] = "Anglais";
char Fr01[] = "Fran\x87" "ais";
char Fr02[] = "Allemand";
char Fr03[] = "Espagnol";
char Fr04[] = "Italien";
char Fr05[] = "OK";
char Fr06[] = "Annuler";
char Fr07[] = "ERREUR: Pour lancer le jeu, vous devez installer le pilote de la souris !";
char Fr08[] = "ERREUR: Fichier non trouv\x82";
char Fr09[] = "Lecteur";
char Fr11[] = "Installer le logiciel";
char Fr13[] = "Tous droits r\x82serv\x82s.";
char Fr14[] = "L'installation a \x82" "chou\x82 !";
char Fr15[] = "S\x82lectionnez le lecteur A pour l'installation";
char Fr16[] = "Espace disque dur minimum requis:";
char Fr17[] = "Installer";
char Fr18[] = "dans le r\x82pertoire suivant:";
char Fr19[] = "Installation termin\x82" "e";
char Fr20[] = "Cliquez sur OK pour";
char Fr21[] = "proc\x82" "der \x85 la configuration du mat\x82riel";
char Fr22[] = "Installation sur le disque dur";
char Fr23[] = "Veuillez patienter...";
char Fr24[] = "Erreur: Impossible de cr\x82" "er/d'\x82" "crire dans ce r\x82pertoire";
char Fr25[] = "Entrez \x85 nouveau le chemin d'acc\x8As du r\x82pertoire.";
char Fr26[] = "S\x82lectionnez \x85 nouveau le lecteur";
char Fr27[] = "Installation";
char Fr28[] = "Le r\x82pertoire existe d\x82j\x83, le remplacer ?";

// German (2).
char De00[] = "Englisch";
char De01[] = "Franz\xF6sisch";
char De02[] = "Deutsch";
char De03[] = "Spanisch";
char De04[] = "Italienisch";
char De06[] = "Abbrechen";
char De07[] = "FEHLERMELDUNG: F\xFCr die Ausf\xFChrung dieses Programms m\xFCssen Sie einen "
              "Maustreiber installieren!";
char De08[] = "FEHLERMELDUNG: Datei nicht gefunden -";
char De09[] = "Laufwerk";
char De10[] = "Frei";
char De11[] = "Installationsprogramm";
char De13[] = "Alle Rechte vorbehalten.";
char De14[] = "Installation abgebrochen!";
char De15[] = "W\xE4hlen Sie f\xFCr die Installation bitte ein Laufwerk aus";
char De16[] = "Ben\xF6tigter Speicherplatz auf der Festplatte:";
char De17[] = "wird installiert";
char De18[] = "ins folgende Verzeichnis:";
char De19[] = "Installation abgeschlossen";
char De20[] = "Klicken Sie auf OK, um";
char De21[] = "mit dem Hardware-Setup fortzufahren";
char De22[] = "Installiere auf Ihrer Festplatte";
char De23[] = "Bitte warten";
char De24[] = "Fehlermeldung: Verzeichnis konnte nicht erzeugt/beschrieben werden";
char De25[] = "Geben Sie den Verzeichnis-Pfad bitte erneut ein.";
char De26[] = "W\xE4hlen Sie erneut das Laufwerk aus";
char De27[] = "Installieren";
char De28[] = "Verzeichnis existiert bereits, \x9A" "berschreiben ?";

// Spanish (3).
char Es00[] = "Ingl\x82s";
char Es01[] = "Franc\x82s";
char Es02[] = "Alem\xA0n";
char Es03[] = "Espa\xA4ol";
char Es05[] = "Aceptar";
char Es06[] = "Interrumpir";
char Es07[] = "ERROR: \xADPara ejecutar este programa debe instalar un controlador de rat\xA2n!";
char Es08[] = "ERROR: Archivo no encontrado -";
char Es09[] = "Unidad";
char Es11[] = "Instalar Utilidad";
char Es13[] = "Todos los derechos reservados.";
char Es14[] = "\xADInstalaci\xA2n interrumpida!";
char Es15[] = "Seleccione la unidad en que desee instalar el juego";
char Es16[] = "Espacio necesario en disco duro:";
char Es17[] = "Se instalar\xA0";
char Es18[] = "En el siguiente directorio:";
char Es19[] = "Instalaci\xA2n terminada";
char Es20[] = "Haga clic en Aceptar para";
char Es21[] = "continuar configurando el hardware";
char Es22[] = "Instalando en el disco duro";
char Es23[] = "Por favor, espere";
char Es24[] = "Error: Imposible crear/escribir en el directorio";
char Es25[] = "Vuelva a introducir la ruta de acceso al directorio.";
char Es26[] = "Vuelva a seleccionar la unidad";
char Es27[] = "Instalar";
char Es28[] = "El directorio existe, \xA8sobreescribir?";
char Es29[] = "Cancelar";

// Italian (4).
char It00[] = "Inglese";
char It01[] = "Francese";
char It02[] = "Tedesco";
char It03[] = "Spagnolo";
char It06[] = "Interrompi";
char It07[] = "ERRORE: Installa un driver del mouse per eseguire questo programma!";
char It08[] = "ERRORE: File non trovato -";
char It09[] = "Unit\x85";
char It10[] = "Liberi";
char It11[] = "Installa Utility";
char It13[] = "Tutti i diritti riservati.";
char It14[] = "Tentativo di installazione fallito!";
char It15[] = "Seleziona unit\x85 A per installarlo su";
char It16[] = "Spazio su disco richiesto:";
char It17[] = "Verr\x85 installato";
char It18[] = "nella seguente directory:";
char It19[] = "Installazione completata";
char It20[] = "Fai clic su OK per";
char It21[] = "effettuare configurazione hardware";
char It22[] = "Installazione sull'hard disk";
char It23[] = "Attendere";
char It24[] = "Errore: Impossibile creare/scrivere nella directory";
char It25[] = "Reinserisci percorso directory.";
char It26[] = "Riseleziona unit\x85";
char It27[] = "Installa";
char It28[] = "La Directory esiste gi\x85, sostituirla ?";
char It29[] = "Annulla";
// clang-format on

// Shared between tables.
char Ok[] = "Ok";                                      // 5: English, German, Italian
char Libre[] = "Libre";                                // 10: French, Spanish
char Italiano[] = "Italiano";                          // 4: Spanish, Italian
char Copyright[] = "Copyright (c) The Morvante Team";  // 12: every table

// Ten slots a row: messages 0-9, 10-19, 20-29, then the terminator. French and German use
// their Abort text for Cancel (29) as well.
// clang-format off
MessageTable EnglishMessages = {
    En00,  En01,  En02,      En03,  En04,     Ok,    En06,  En07,  En08,  En09,
    En10,  En11,  Copyright, En13,  En14,     En15,  En16,  En17,  En18,  En19,
    En20,  En21,  En22,      En23,  En24,     En25,  En26,  En27,  En28,  En29,
    nullptr};
MessageTable FrenchMessages = {
    Fr00,  Fr01,  Fr02,      Fr03,  Fr04,     Fr05,  Fr06,  Fr07,  Fr08,  Fr09,
    Libre, Fr11,  Copyright, Fr13,  Fr14,     Fr15,  Fr16,  Fr17,  Fr18,  Fr19,
    Fr20,  Fr21,  Fr22,      Fr23,  Fr24,     Fr25,  Fr26,  Fr27,  Fr28,  Fr06,
    nullptr};
MessageTable GermanMessages = {
    De00,  De01,  De02,      De03,  De04,     Ok,    De06,  De07,  De08,  De09,
    De10,  De11,  Copyright, De13,  De14,     De15,  De16,  De17,  De18,  De19,
    De20,  De21,  De22,      De23,  De24,     De25,  De26,  De27,  De28,  De06,
    nullptr};
MessageTable SpanishMessages = {
    Es00,  Es01,  Es02,      Es03,  Italiano, Es05,  Es06,  Es07,  Es08,  Es09,
    Libre, Es11,  Copyright, Es13,  Es14,     Es15,  Es16,  Es17,  Es18,  Es19,
    Es20,  Es21,  Es22,      Es23,  Es24,     Es25,  Es26,  Es27,  Es28,  Es29,
    nullptr};
MessageTable ItalianMessages = {
    It00,  It01,  It02,      It03,  Italiano, Ok,    It06,  It07,  It08,  It09,
    It10,  It11,  Copyright, It13,  It14,     It15,  It16,  It17,  It18,  It19,
    It20,  It21,  It22,      It23,  It24,     It25,  It26,  It27,  It28,  It29,
    nullptr};
// clang-format on

}  // namespace

MessageTable* const MessageTables[kLanguageCount] = {
    &EnglishMessages, &FrenchMessages, &GermanMessages, &SpanishMessages, &ItalianMessages};

// Below C0h the font follows code page 437, so codes pass unchanged, all but B5h, which
// becomes A0h (á). From C0h on, the ISO 8859-1 letters map to the code page 437 letter of
// the same or the nearest form (a capital that code page 437 lacks becomes its small letter)
// and to '#' where there is none.
// clang-format off
const uint8_t GlyphTranslation[256] = {
    // 0     1     2     3     4     5     6     7     8     9     A     B     C     D     E     F
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xA0, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    // C0
    0x85, 0xA0, 0x83, 0x23, 0x8E, 0x8F, 0x92, 0x80, 0x8A, 0x90, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    // D0
    0x23, 0xA5, 0x95, 0xA2, 0x93, 0x23, 0x99, 0x23, 0x23, 0x97, 0xA3, 0x9A, 0x9A, 0x23, 0x23, 0x23,
    // E0
    0x85, 0xA0, 0x83, 0x23, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    // F0
    0x23, 0xA4, 0x95, 0xA2, 0x93, 0x23, 0x94, 0x23, 0x23, 0x97, 0xA3, 0x96, 0x81, 0x23, 0x23, 0x98,
};
// clang-format on

const char* Message(MessageId id) {
    return (*MessageTables[CurrentLanguage])[id];
}

const char* MessageIn(MessageId id, LanguageId language) {
    return (*MessageTables[language])[id];
}

void TranslateMessages() {
    for (MessageTable* table : MessageTables) {
        for (char* const* slot = *table; *slot != nullptr; ++slot) {
            for (char* code = *slot; *code != '\0'; ++code) {
                *code = static_cast<char>(GlyphTranslation[static_cast<uint8_t>(*code)]);
            }
        }
    }
}
