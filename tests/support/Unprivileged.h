#pragma once

#include <QString>

// Cases that need an access right the root user does not have to respect (an unreadable or
// read-only file, a directory without write access). CI runs as root, where such a case
// would pass whatever the code does; there the test program runs the one case again as the
// unprivileged user "nobody" (through setpriv, else runuser), in /tmp. On a machine without
// that user, scripts/services/unprivileged-user.sh creates it.
//
//   void unreadableFile()
//   {
//       LORVI_AS_UNPRIVILEGED();   // as root: runs this case as "nobody" and returns
//       ... the test itself, run without root's rights ...
//   }
class Unprivileged
{
public:
    static bool isRoot();
    // Runs the current test function (with its data tag) of this program as "nobody"; true
    // when it passed. Its output goes to *log.
    static bool runCurrentTest(QString *log);
};

#define LORVI_AS_UNPRIVILEGED()                                                                   \
    do {                                                                                          \
        if (Unprivileged::isRoot()) {                                                             \
            QString unprivilegedLog;                                                              \
            QVERIFY2(Unprivileged::runCurrentTest(&unprivilegedLog), qPrintable(unprivilegedLog)); \
            return;                                                                               \
        }                                                                                         \
    } while (0)
