#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/views.h"

class QAction;
class QWidget;

// The form's views over Qt widgets, found among the form's children by objectName: panels are
// any widget (a QFrame in our form), controls any widget, the status bar a QStatusBar.
namespace ui {

class QtFormView final : public FormView {
public:
    explicit QtFormView(QWidget *form);
    ~QtFormView() override;

    PanelView *FindPanel(const std::wstring &name) override;
    ControlView *FindControl(const std::wstring &name) override;
    StatusBarView *FindStatusBar(const std::wstring &name) override;

private:
    QWidget *form_;
    std::map<std::wstring, std::unique_ptr<PanelView>> panels_;
    std::map<std::wstring, std::unique_ptr<ControlView>> controls_;
    std::map<std::wstring, std::unique_ptr<StatusBarView>> statusBars_;
};

class QtActionListView final : public ActionListView {
public:
    explicit QtActionListView(const std::vector<QAction *> &actions);
    // The form's actions with these objectNames, in this order (a missing one stays null).
    QtActionListView(QWidget *form, const std::vector<std::wstring> &names);
    ~QtActionListView() override;

    int Count() const override { return static_cast<int>(actions_.size()); }
    ActionView *Action(int index) override;

private:
    std::vector<std::unique_ptr<ActionView>> actions_;
};

} // namespace ui
