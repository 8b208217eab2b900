#pragma once
#include <cstdint>
#include <QByteArray>
#include <QString>

#include "KvBaseExport.h"

class CAcqData;
class CGenericList;
class CParamSet;

// Spectrum files in the text format "ZQAscii", UTF-8, lines ending CR LF
// (LF is read too):
//
//   #ZQAscii 1
//   [Info]
//   <key> TAB <value>           one line per information item
//   [Data]
//   <caption> TAB <caption> ... one caption per column
//   <x> TAB <y> ...             one line per point
//
// Numbers are written in the C locale with up to 17 significant digits, so
// they read back exactly; a missing value is written "~". The extension
// tells what the file holds: ".sp" a spectrum, ".td" a time drive, ".cor"
// a correction curve; the layout is the same and the info item "Kind"
// names it. Plain text with two numbers per line (blank, TAB, ";" or ","
// between them) reads as format "XYText".
class KVBASE_EXPORT CSpectrumFile {
 public:
  // Writes the curves of every standard and sample of pData (channel 1 on
  // axis 1) beside the axis values. Returns the error number, also given in
  // pError; 0 when the file was written. An existing file is replaced
  // whole or not at all; a new one is shared as SafeFile::Replace shares
  // one (with the group of a store's set-group-id folder).
  static int32_t ExportAcqData(const QString& pPath, const CAcqData& pData, const QString& pFormat,
                               int32_t& pError);
  // "ZQAscii", "XYText", or "" for a file that is missing or neither.
  static QString FileFormat(const QString& pPath);
  // Reads the information into pInfo (text items) and the data into pData
  // (one number column per caption). Returns the error number, 0 on
  // success; on failure pInfo and pData are left as they were.
  static int32_t ReadSpectrum(const QString& pPath, CParamSet& pInfo, CGenericList& pData, const QString& pFormat);
  // The same from a file's bytes.
  static QString FileFormatOf(const QByteArray& pBytes);
  static int32_t ReadSpectrumBytes(const QByteArray& pBytes, CParamSet& pInfo, CGenericList& pData,
                                   const QString& pFormat);
};
