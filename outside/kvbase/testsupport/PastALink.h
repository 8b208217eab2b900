#pragma once
#include <QDir>
#include <QFile>
#include <QString>

// A folder named past a symbolic link and "..": "<parent>/other/moved"
// leads to "<parent>/disk/sub", so that "<parent>/other/moved/../<name>"
// reaches "<parent>/disk/<name>" as the system walks it, while its text
// without "moved/.." reads "<parent>/other/<name>", where a decoy may
// stand: what is found there went where ".." taken as text leads. Makes
// the link and the folders around it; the folder and the decoy are the
// caller's to make.
struct SPastALink {
  SPastALink(const QString& pParent, const QString& pName)
      : Named(pParent + QStringLiteral("/other/moved/../") + pName),
        Real(pParent + QStringLiteral("/disk/") + pName),
        Decoy(pParent + QStringLiteral("/other/") + pName) {
    Made = QDir().mkpath(pParent + QStringLiteral("/disk/sub")) && QDir().mkpath(pParent + QStringLiteral("/other")) &&
           QFile::link(pParent + QStringLiteral("/disk/sub"), pParent + QStringLiteral("/other/moved"));
  }
  QString Named;
  QString Real;
  QString Decoy;
  bool Made = false;
};
