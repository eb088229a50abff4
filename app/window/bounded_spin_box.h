#pragma once
#include <QSpinBox>

// A number field whose range is a rule: a value typed outside it is refused where it was typed,
// the field keeps the value it had and a warning says why. (A plain spin box drops the keystroke
// that leaves the range, so 45 typed into 1-30 silently became 4.)
class BoundedSpinBox : public QSpinBox {
public:
    explicit BoundedSpinBox(QWidget *parent = nullptr);
    // The field's name, as its label shows it, for the warning.
    void SetCaption(const QString &caption) { caption_ = caption; }

protected:
    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;

private:
    QString WhyRefused(const QString &typed) const;

    QString caption_;
};
