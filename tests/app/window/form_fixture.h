#pragma once
// The main window started in the temp working folder of WorkdirTest, as the user finds it.
#include <QCheckBox>

#include <memory>

#include "ui_zt_interface_frm.h"
#include "workdir_fixture.h"

class StartedFormTest : public WorkdirTest {
protected:
    void SetUp() override
    {
        WorkdirTest::SetUp();
        form = std::make_unique<TfrmMain>();
        form->FormActivate();
        ASSERT_FALSE(form->TerminationRequested());
        f = form->Form();
    }
    void TearDown() override
    {
        if (form) {
            // No closing save of the settings: the tests check the files they expect.
            form->Form()->chkSaveOpt->setChecked(false);
            form.reset();
        }
        EXPECT_EQ(user.Verify(), "");
        WorkdirTest::TearDown();
    }

    std::unique_ptr<TfrmMain> form;
    Ui::TfrmMain *f = nullptr;
};
