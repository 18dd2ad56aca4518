#include "script/ScriptHost.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

// kardovia-script SCRIPT.js [ARG...]
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: kardovia-script SCRIPT.js [ARG...]\n", stderr);
        return 2;
    }
    const QString path = arguments.at(1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kardovia-script: cannot read %s\n", qPrintable(path));
        return 2;
    }
    const QString source = QString::fromUtf8(file.readAll());
    kardovia::script::ScriptHost host(arguments.mid(2));
    return host.run(path, source);
}
