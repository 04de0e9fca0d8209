#pragma once

// The suites of one test folder make one program; `tst_<folder> <name>` runs the suite of tst_<name>.cpp,
// with the rest of the arguments going to QtTest as usual. LZ_TEST_MAIN and LZ_TEST_GUILESS_MAIN stand
// where a suite of its own program would say QTEST_MAIN and QTEST_GUILESS_MAIN, at the end of a namespace
// named as the file that holds all of the suite's code: the suites of a folder are compiled a few to a
// file, and so their helpers don't meet.

#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

namespace LzSuites {

using Run = int (*)(int argc, char **argv);
// Adds the suite of the source file `file` (its __FILE__); answers true, for a static initialiser.
bool add(const char *file, Run run);
// The suite's result, once the requests its cases left running are done (or have had 15 s), so that
// none is cut off by the application object going away.
int finish(int result);

} // namespace LzSuites

#define LZ_SUITE_WITH_APP(TestObject, AppClass)                                                               \
    namespace {                                                                                               \
    int lzRunSuite_##TestObject(int argc, char **argv)                                                        \
    {                                                                                                         \
        QTest::Internal::callInitMain<TestObject>();                                                          \
        AppClass app(argc, argv);                                                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                              \
        TestObject tc;                                                                                        \
        QTest::setMainSourcePath(__FILE__);                                                                   \
        return LzSuites::finish(QTest::qExec(&tc, argc, argv));                                               \
    }                                                                                                         \
    [[maybe_unused]] const bool lzSuiteAdded_##TestObject = LzSuites::add(__FILE__, lzRunSuite_##TestObject); \
    }

#define LZ_TEST_MAIN(TestObject) LZ_SUITE_WITH_APP(TestObject, QApplication)
#define LZ_TEST_GUILESS_MAIN(TestObject) LZ_SUITE_WITH_APP(TestObject, QCoreApplication)
