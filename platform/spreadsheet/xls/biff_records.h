#pragma once
// BIFF8 record identifiers, named as the file format documentation names them,
// so a handler can be held against the record layout it implements.
#include <cstdint>

namespace spreadsheet::xls::rec {

inline constexpr std::uint16_t FORMULA = 0x0006;
// Excel 3's and Excel 4's identifiers of FORMULA; some writers still give them
// to the records of Excel 5 and Excel 97 workbooks, laid out as the stream's
// version lays FORMULA.
inline constexpr std::uint16_t FORMULA3 = 0x0206;
inline constexpr std::uint16_t FORMULA4 = 0x0406;
inline constexpr std::uint16_t EOF_ = 0x000A;
inline constexpr std::uint16_t CALCCOUNT = 0x000C;
inline constexpr std::uint16_t CALCMODE = 0x000D;
inline constexpr std::uint16_t PRECISION = 0x000E;
inline constexpr std::uint16_t REFMODE = 0x000F;
inline constexpr std::uint16_t DELTA = 0x0010;
inline constexpr std::uint16_t ITERATION = 0x0011;
inline constexpr std::uint16_t PROTECT = 0x0012;
inline constexpr std::uint16_t PASSWORD = 0x0013;
inline constexpr std::uint16_t WINDOWPROTECT = 0x0019;
inline constexpr std::uint16_t EXTERNSHEET = 0x0017;
inline constexpr std::uint16_t NAME = 0x0018;
inline constexpr std::uint16_t DATEMODE = 0x0022;
inline constexpr std::uint16_t FILEPASS = 0x002F;
inline constexpr std::uint16_t FONT = 0x0031;
inline constexpr std::uint16_t CONTINUE = 0x003C;
inline constexpr std::uint16_t WINDOW1 = 0x003D;
inline constexpr std::uint16_t BACKUP = 0x0040;
inline constexpr std::uint16_t PANE = 0x0041;
inline constexpr std::uint16_t CODEPAGE = 0x0042;
inline constexpr std::uint16_t DEFCOLWIDTH = 0x0055;
inline constexpr std::uint16_t WRITEACCESS = 0x005C;
inline constexpr std::uint16_t OBJ = 0x005D;
inline constexpr std::uint16_t COLINFO = 0x007D;
inline constexpr std::uint16_t GUTS = 0x0080;
inline constexpr std::uint16_t WSBOOL = 0x0081;
inline constexpr std::uint16_t BOUNDSHEET = 0x0085;
inline constexpr std::uint16_t COUNTRY = 0x008C;
inline constexpr std::uint16_t HIDEOBJ = 0x008D;
inline constexpr std::uint16_t PALETTE = 0x0092;
inline constexpr std::uint16_t FNGROUPCOUNT = 0x009C;
inline constexpr std::uint16_t MULRK = 0x00BD;
inline constexpr std::uint16_t MULBLANK = 0x00BE;
inline constexpr std::uint16_t RSTRING = 0x00D6;
inline constexpr std::uint16_t DBCELL = 0x00D7;
inline constexpr std::uint16_t BOOKBOOL = 0x00DA;
inline constexpr std::uint16_t INTERFACEHDR = 0x00E1;
inline constexpr std::uint16_t INTERFACEEND = 0x00E2;
inline constexpr std::uint16_t XF = 0x00E0;
inline constexpr std::uint16_t MERGEDCELLS = 0x00E5;
inline constexpr std::uint16_t SST = 0x00FC;
inline constexpr std::uint16_t LABELSST = 0x00FD;
inline constexpr std::uint16_t EXTSST = 0x00FF;
inline constexpr std::uint16_t SUPBOOK = 0x01AE;
inline constexpr std::uint16_t DSF = 0x0161;
inline constexpr std::uint16_t USESELFS = 0x0160;
inline constexpr std::uint16_t DIMENSIONS = 0x0200;
inline constexpr std::uint16_t BLANK = 0x0201;
inline constexpr std::uint16_t NUMBER = 0x0203;
inline constexpr std::uint16_t LABEL = 0x0204;
inline constexpr std::uint16_t BOOLERR = 0x0205;
inline constexpr std::uint16_t STRING = 0x0207;
inline constexpr std::uint16_t ROW = 0x0208;
inline constexpr std::uint16_t INDEX = 0x020B;
inline constexpr std::uint16_t ARRAY = 0x0221;
inline constexpr std::uint16_t DEFAULTROWHEIGHT = 0x0225;
inline constexpr std::uint16_t TABLEOP = 0x0236;
inline constexpr std::uint16_t WINDOW2 = 0x023E;
inline constexpr std::uint16_t RK = 0x027E;
inline constexpr std::uint16_t STYLE = 0x0293;
inline constexpr std::uint16_t FORMAT = 0x041E;
inline constexpr std::uint16_t SHRFMLA = 0x04BC;
inline constexpr std::uint16_t BOF = 0x0809;

// BOF versions and stream types.
inline constexpr std::uint16_t BIFF8_VERSION = 0x0600;
inline constexpr std::uint16_t BIFF5_VERSION = 0x0500;  // Excel 5.0 and Excel 95 (BIFF7) alike
inline constexpr std::uint16_t BOF_GLOBALS = 0x0005;
inline constexpr std::uint16_t BOF_WORKSHEET = 0x0010;

// Largest record body; longer data goes on in CONTINUE records.
inline constexpr std::size_t MAX_BODY = 8224;

}  // namespace spreadsheet::xls::rec
