#pragma once
// The working folder of the runs' tests, with the application object the window needs.
#include "app/support/workdir.h"
#include "qt_app.h"
#include "zt_interface_frm.h"

class WorkdirTest : public WorkdirBase {
protected:
    void SetUp() override
    {
        TestApp();
        WorkdirBase::SetUp();
    }
};
