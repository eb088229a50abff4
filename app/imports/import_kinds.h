#pragma once
// The kinds of workbook the imports read, numbered as the window's pages list them: the numbers
// are the button ids of the pages' radio groups, by which the wizard's second step picks the
// import. No Qt here: the runs' tests name the kinds too.

// The accessory page, "Seleziona la tipologia del file che deve essere importato" (rgpFileType).
enum AccessoryFile : int {
    kAccessoryMasterData = 0,   // "Anagrafiche e mandati"
    kAccessoryFees = 1,         // "Competenze"
    kAccessoryWorkingTimes = 2, // "Tempi di lavoro"
    kAccessoryUpdateDates = 3,  // "Date di aggiornamento"
};

// The external page, "Tipologia di file da importare" (rgpExternalType): every workbook of the
// tank folder's list is run in turn.
enum ExternalFileKind : int {
    kExternalClients = 0,     // "Import Clienti": appended to the general workbook
    kExternalUpdateDates = 1, // "Date Aggiornam. prima nota": added to DateAggiornamento
};
