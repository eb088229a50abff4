#include "bounded_spin_box.h"

#include <QTimer>

#include "platform/ui/ui.h"

namespace {

// A sign and digits, as many as typed: what the user may be typing on the way to a number.
bool Numeral(const QString &text)
{
    qsizetype i = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    for (; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

} // namespace

BoundedSpinBox::BoundedSpinBox(QWidget *parent) : QSpinBox(parent)
{
    // The value changes only when the editing ends, so the value to keep is the one the field
    // had before, not a prefix of what is being typed.
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QValidator::State BoundedSpinBox::validate(QString &text, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(text, pos);
    // Any number may be typed, however long, so that the warning can name it whole; one the field
    // cannot take is refused when the editing ends.
    return state == QValidator::Invalid && Numeral(text.trimmed()) ? QValidator::Intermediate : state;
}

// The spin box asks for a fixup only when the editing ends (Enter, leaving the field, a step by
// key, arrow or wheel, the window hidden or left) on a text it cannot take; the text is left as it
// is, so the field goes back to the value it has now. Every way of ending thus passes here once,
// and the warning is written here, with the text and the value of this very refusal.
void BoundedSpinBox::fixup(QString &text) const
{
    const QString why = WhyRefused(text.trimmed());
    // After the event that ended the editing, when the field shows its value again: the warning is
    // a modal box.
    QTimer::singleShot(0, this, [why] { ui::ShowWarning(why.toStdWString()); });
}

QString BoundedSpinBox::WhyRefused(const QString &typed) const
{
    bool fits = false;
    typed.toInt(&fits);
    QString what;
    if (typed.isEmpty())
        what = QStringLiteral("il campo non può essere vuoto");
    else if (Numeral(typed) && typed.back().isDigit() && !fits) // beyond any range a field can have
        what = QStringLiteral("il valore %1 ha troppe cifre").arg(typed);
    else
        what = QStringLiteral("il valore %1 non è ammesso").arg(typed);
    return QStringLiteral("%1: %2 (da %3 a %4); resta %5")
        .arg(caption_, what, QString::number(minimum()), QString::number(maximum()), QString::number(value()));
}
