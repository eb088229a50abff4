#include "bounded_spin_box.h"

#include <QTimer>

#include "platform/ui/ui.h"

namespace {

bool WholeNumber(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

BoundedSpinBox::BoundedSpinBox(QWidget *parent) : QSpinBox(parent)
{
    // The value changes only when the editing ends, so the value to keep is the one the field
    // had before, not a prefix of what is being typed.
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        // After the focus has settled: the warning is a modal box.
        if (!refused_.isEmpty())
            QTimer::singleShot(0, this, [this] { SayWhyRefused(); });
    });
}

QValidator::State BoundedSpinBox::validate(QString &text, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(text, pos);
    int value = 0;
    // Any whole number may be typed; one outside the range is refused when the editing ends.
    return state == QValidator::Invalid && WholeNumber(text, value) ? QValidator::Intermediate : state;
}

void BoundedSpinBox::fixup(QString &text) const
{
    int value = 0;
    if (WholeNumber(text, value) && (value < minimum() || value > maximum()))
        refused_ = text.trimmed();
}

void BoundedSpinBox::SayWhyRefused()
{
    if (refused_.isEmpty())
        return;
    const QString text = QStringLiteral("%1: il valore %2 non è ammesso (da %3 a %4); resta %5")
                             .arg(caption_, refused_)
                             .arg(minimum())
                             .arg(maximum())
                             .arg(value());
    refused_.clear();
    ui::ShowWarning(text.toStdWString());
}
