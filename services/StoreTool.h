#pragma once
#include <memory>
#include <QString>

class CDBProxy;

// The record store a command-line tool of the store (tavrix-users,
// tavrix-events) works on: the one the ini file pCfgFile names, "" for the
// ini file found the usual way (see StoreConfig.h). The proxy, set up; or
// nullptr and pReason, which the tool tells: an ini file that cannot be
// read, one that is not there (a mistyped name must not make the current
// folder the store), a store this account may not enter (the system's
// reason, "Permission denied") or a folder that holds no store. What the
// tool may do there is what its account may do with the store's files: the
// store's group reads them, only the administrator's account writes the
// user list.
std::shared_ptr<CDBProxy> OpenToolStore(const QString& pCfgFile, QString& pReason);

// A tool's usage text: asked for (--help), on standard output with exit
// status 0; else, the command line being wrong, on standard error with 2.
int ToolUsage(const char* pUsage, bool pAsked);
