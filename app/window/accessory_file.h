#pragma once
// The kinds of workbook the accessory page imports, numbered as its radio group rgpFileType
// lists them: the numbers are the group's button ids, by which the wizard's second step picks
// the import. No Qt here, so that the runs' tests can name the kinds too.
enum AccessoryFile : int {
    kAccessoryMasterData = 0,   // "Anagrafiche e mandati"
    kAccessoryFees = 1,         // "Competenze"
    kAccessoryWorkingTimes = 2, // "Tempi di lavoro"
    kAccessoryUpdateDates = 3,  // "Date di aggiornamento"
};
