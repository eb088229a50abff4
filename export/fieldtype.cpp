/*
 * Maps each field kind to the label a layout listing shows; Text and any value the switch does not
 * name share the fallback label.
 */
#include "export/fieldtype.h"

const char *OrvFieldType::Label() const
{
    switch (kind_) {
    case OrvFieldKind::Number: return "Numerico";
    case OrvFieldKind::Date: return "Data";
    case OrvFieldKind::Flag: return "Indicatore";
    case OrvFieldKind::Text: break;
    }
    return "Testo";
}
