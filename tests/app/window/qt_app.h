#pragma once
#include <QApplication>

// One QApplication for the whole test executable (offscreen platform).
inline QApplication &TestApp()
{
    static int argc = 1;
    static char name[] = "test_window";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}
