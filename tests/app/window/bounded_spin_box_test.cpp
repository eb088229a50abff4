#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "bounded_spin_box.h"
#include "platform/ui/scripted_ui.h"
#include "qt_app.h"

namespace {

// How the user ends an editing, or steps the value without typing.
enum class Finish { Enter, Leave, Up, Down, Wheel, Arrow };

// One move of the user: what is typed over the whole field (null: nothing, "": the field is emptied),
// how it ends, the value the field then holds and the one warning it gives (null: none).
struct Move {
    const char *typed;
    Finish finish;
    int value;
    const wchar_t *warning;
};

// The length limit of the settings page as the user meets it: 30 to 100, holding 61, with a
// neighbour that takes the focus when the user leaves the field.
class Field {
public:
    Field()
    {
        box = new BoundedSpinBox;
        box->setRange(30, 100);
        box->setValue(61);
        box->SetCaption(QStringLiteral("Limite lungh. Descr. Anagrafica"));
        neighbour = new QLineEdit;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(neighbour);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }

    void Play(const Move &m)
    {
        box->setFocus();
        if (m.typed) {
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier); // select all: typing replaces it
            if (*m.typed)
                QTest::keyClicks(box, m.typed);
            else
                QTest::keyClick(box, Qt::Key_Backspace);
        }
        switch (m.finish) {
        case Finish::Enter: QTest::keyClick(box, Qt::Key_Return); break;
        case Finish::Leave: QTest::keyClick(box, Qt::Key_Tab); break;
        case Finish::Up: QTest::keyClick(box, Qt::Key_Up); break;
        case Finish::Down: QTest::keyClick(box, Qt::Key_Down); break;
        case Finish::Wheel: {
            const QPointF at(box->width() / 2.0, box->height() / 2.0);
            QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
            break;
        }
        case Finish::Arrow: {
            QStyleOptionSpinBox opt;
            opt.initFrom(box);
            opt.subControls = QStyle::SC_All;
            opt.buttonSymbols = box->buttonSymbols();
            opt.frame = box->hasFrame();
            const QRect up = box->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxUp, box);
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, up.center());
            break;
        }
        }
        QCoreApplication::processEvents(); // the warning waits for the event that ended the editing
    }

    QWidget window;
    BoundedSpinBox *box = nullptr;
    QLineEdit *neighbour = nullptr;
    bool active = false;
};

} // namespace

// Whatever ends an editing that the field cannot take -- Enter, leaving the field, a step by key,
// arrow or wheel -- the field keeps its value and says so once, naming the text as typed and the
// value kept; a value within the range is taken without a word, and no earlier refusal comes back.
TEST(BoundedSpinBox, EveryRefusalIsSaidOnceWithWhatWasTyped)
{
    TestApp();
    const wchar_t *w150 = L"Limite lungh. Descr. Anagrafica: il valore 150 non è ammesso (da 30 a 100); resta 61";
    const std::vector<std::vector<Move>> scenarios = {
        {{"150", Finish::Up, 61, w150}, {"50", Finish::Enter, 50, nullptr}},
        {{"150", Finish::Down, 61, w150}, {"45", Finish::Up, 46, nullptr}},
        {{"150", Finish::Wheel, 61, w150}, {"50", Finish::Leave, 50, nullptr}},
        {{"12", Finish::Arrow, 61,
          L"Limite lungh. Descr. Anagrafica: il valore 12 non è ammesso (da 30 a 100); resta 61"}},
        {{"150", Finish::Leave, 61, w150}, {nullptr, Finish::Leave, 61, nullptr}},
        {{"150", Finish::Enter, 61, w150}, {nullptr, Finish::Enter, 61, nullptr}, {nullptr, Finish::Up, 62, nullptr}},
        {{"50", Finish::Enter, 50, nullptr},
         {"150", Finish::Enter, 50,
          L"Limite lungh. Descr. Anagrafica: il valore 150 non è ammesso (da 30 a 100); resta 50"}},
        {{"99999999999", Finish::Enter, 61,
          L"Limite lungh. Descr. Anagrafica: il valore 99999999999 ha troppe cifre (da 30 a 100); resta 61"}},
        {{"-99999999999", Finish::Leave, 61,
          L"Limite lungh. Descr. Anagrafica: il valore -99999999999 ha troppe cifre (da 30 a 100); resta 61"}},
        {{"", Finish::Enter, 61,
          L"Limite lungh. Descr. Anagrafica: il campo non può essere vuoto (da 30 a 100); resta 61"}},
        {{"", Finish::Up, 61,
          L"Limite lungh. Descr. Anagrafica: il campo non può essere vuoto (da 30 a 100); resta 61"},
         {"45", Finish::Enter, 45, nullptr}},
    };
    for (size_t s = 0; s < scenarios.size(); ++s) {
        ui::ScriptedUi user;
        user.OnFailure([s](const std::string &what) { ADD_FAILURE() << "scenario " << s << ": " << what; });
        Field field;
        ASSERT_TRUE(field.active);
        for (size_t i = 0; i < scenarios[s].size(); ++i) {
            const Move &m = scenarios[s][i];
            const size_t before = user.Boxes().size();
            if (m.warning)
                user.ExpectBox(L"Attenzione!", ui::Answer::Ok, m.warning);
            field.Play(m);
            const std::string where = "scenario " + std::to_string(s) + ", move " + std::to_string(i);
            EXPECT_EQ(field.box->value(), m.value) << where;
            EXPECT_EQ(field.box->text(), QString::number(m.value)) << where;
            const size_t shown = user.Boxes().size() - before;
            EXPECT_EQ(shown, m.warning ? 1u : 0u) << where;
            if (m.warning && shown == 1) {
                EXPECT_EQ(user.Boxes().back().text, std::wstring(m.warning)) << where;
            }
            if (m.finish == Finish::Leave) {
                EXPECT_TRUE(field.neighbour->hasFocus()) << where;
            }
        }
        EXPECT_EQ(user.Verify(), "") << "scenario " << s;
    }
}
