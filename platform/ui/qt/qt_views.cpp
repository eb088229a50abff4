/*
 * Wraps Qt widgets, actions and status bars in the program's view interfaces. Each wrapper holds a
 * pointer it does not own and forwards every call to Qt. QtFormView finds a widget by objectName
 * among the form's descendants, creates a wrapper on the first request and caches it by name, so
 * repeated lookups return the same object. QtActionListView builds all its wrappers at
 * construction and keeps a null slot where an action is missing.
 */
#include "platform/ui/qt/qt_views.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStatusBar>
#include <QWidget>

namespace ui {

namespace {

QString Q(const std::wstring &s) { return QString::fromStdWString(s); }

class QtPanel final : public PanelView {
public:
    explicit QtPanel(QWidget *w) : w_(w) {}
    void SetColor(PanelColor color) override
    {
        QColor c;
        switch (color) {
        case PanelColor::ButtonHighlight: c = QApplication::palette().color(QPalette::Light); break;
        case PanelColor::Yellow: c = QColor(Qt::yellow); break;
        case PanelColor::Parent:
            // Parent takes the parent widget's Window colour, or the application's when the panel
            // has no parent.
            c = (w_->parentWidget() ? w_->parentWidget()->palette() : QApplication::palette()).color(QPalette::Window);
            break;
        }
        QPalette p = w_->palette();
        p.setColor(QPalette::Window, c);
        w_->setPalette(p);
        // Without auto-fill the widget doesn't paint its Window colour, so the palette change
        // would not show.
        w_->setAutoFillBackground(true);
    }
    void SetVisible(bool visible) override { w_->setVisible(visible); }
    // Shown as far as the panel itself decides: a form not yet on screen keeps its panels "visible".
    bool IsVisible() const override { return !w_->isHidden(); }

private:
    QWidget *w_;
};

class QtControl final : public ControlView {
public:
    explicit QtControl(QWidget *w) : w_(w) {}
    void SetEnabled(bool enabled) override { w_->setEnabled(enabled); }
    bool IsEnabled() const override { return w_->isEnabled(); }
    void SetVisible(bool visible) override { w_->setVisible(visible); }
    // Same rule as for panels: a control counts as hidden only when it was hidden itself, not when
    // its form is off screen.
    bool IsVisible() const override { return !w_->isHidden(); }
    void SetHint(const std::wstring &hint) override { w_->setToolTip(Q(hint)); }

private:
    QWidget *w_;
};

class QtAction final : public ActionView {
public:
    explicit QtAction(QAction *a) : a_(a) {}
    void SetEnabled(bool enabled) override { a_->setEnabled(enabled); }
    bool IsEnabled() const override { return a_->isEnabled(); }
    void SetCaption(const std::wstring &caption) override { a_->setText(Q(caption)); }
    std::wstring Caption() const override { return a_->text().toStdWString(); }

private:
    QAction *a_;
};

// A Qt status bar has no panel mode of its own: labels added to it are its panels, and a bar
// without labels shows its one text as a message.
class QtStatusBar final : public StatusBarView {
public:
    explicit QtStatusBar(QStatusBar *bar) : bar_(bar) {}
    // The bar is simple exactly when it has no direct child labels.
    bool IsSimple() const override { return Labels().isEmpty(); }
    void SetSimpleText(const std::wstring &text) override { bar_->showMessage(Q(text)); }
    void SetPanelText(int panel, const std::wstring &text) override
    {
        const QList<QLabel *> labels = Labels();
        // An index beyond the labels is handled separately: panel 0 falls back to the bar's
        // message, so a bar without labels still shows its first panel's text, and any other index
        // is ignored.
        if (panel >= 0 && panel < labels.size())
            labels[panel]->setText(Q(text));
        else if (panel == 0)
            bar_->showMessage(Q(text));
    }

private:
    // Only direct children are counted; labels nested deeper are not panels.
    QList<QLabel *> Labels() const { return bar_->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly); }
    QStatusBar *bar_;
};

// Returns the cached wrapper for the name, or finds the widget and caches a new wrapper. A widget
// that isn't found is not cached, so a later call searches again. The cast to Base gives both
// return statements the same type.
template <typename View, typename Widget, typename Map>
auto *Cached(QWidget *form, Map &cache, const std::wstring &name)
{
    using Base = typename Map::mapped_type::element_type;
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second.get();
    auto *widget = form ? form->findChild<Widget *>(Q(name)) : nullptr;
    if (widget == nullptr)
        return static_cast<Base *>(nullptr);
    auto &slot = cache[name];
    // The map owns the wrapper; callers get a raw pointer that stays valid as long as the form
    // view.
    slot = std::make_unique<View>(widget);
    return slot.get();
}

} // namespace

QtFormView::QtFormView(QWidget *form) : form_(form) {}
QtFormView::~QtFormView() = default;

PanelView *QtFormView::FindPanel(const std::wstring &name) { return Cached<QtPanel, QWidget>(form_, panels_, name); }

ControlView *QtFormView::FindControl(const std::wstring &name)
{
    return Cached<QtControl, QWidget>(form_, controls_, name);
}

StatusBarView *QtFormView::FindStatusBar(const std::wstring &name)
{
    return Cached<QtStatusBar, QStatusBar>(form_, statusBars_, name);
}

QtActionListView::QtActionListView(const std::vector<QAction *> &actions)
{
    // A null action keeps its place as a null entry, so indices match the input order.
    for (QAction *a : actions)
        actions_.push_back(a ? std::make_unique<QtAction>(a) : nullptr);
}

QtActionListView::QtActionListView(QWidget *form, const std::vector<std::wstring> &names)
{
    for (const std::wstring &name : names) {
        QAction *a = form ? form->findChild<QAction *>(Q(name)) : nullptr;
        actions_.push_back(a ? std::make_unique<QtAction>(a) : nullptr);
    }
}

QtActionListView::~QtActionListView() = default;

ActionView *QtActionListView::Action(int index)
{
    // Null for an index out of range, and also for a slot whose action was missing.
    if (index < 0 || index >= Count())
        return nullptr;
    return actions_[index].get();
}

} // namespace ui
