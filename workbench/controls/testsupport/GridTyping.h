#pragma once
// A grid's cells worked as the user works them: a click on the cell, keys
// typed into it (the first opens its editor), Return to leave it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTableView>
#include <QTest>

#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"

// The user clicks cell (pCol, pRow) of pGrid, which makes it current.
inline void ClickCell(KVSpread& pGrid, int pCol, int pRow) {
  QTableView* view = pGrid.View();
  const QModelIndex at = pGrid.Model().index(pRow - 1, pCol - 1);
  view->scrollTo(at);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
}

// The user types pText into cell (pCol, pRow) of pGrid: the first key opens
// the cell's editor; with pLeave Return ends the edit, else the editor stays
// open with the text typed.
inline void TypeIntoCell(KVSpread& pGrid, int pCol, int pRow, const QString& pText, bool pLeave) {
  ClickCell(pGrid, pCol, pRow);
  QTest::keyClick(pGrid.View(), pText.at(0).toLatin1());
  QWidget* editor = pGrid.View()->indexWidget(pGrid.Model().index(pRow - 1, pCol - 1));
  ASSERT_NE(editor, nullptr) << "the key opened no editor";
  QTest::keyClicks(editor, pText.mid(1));
  if (!pLeave) return;
  QTest::keyClick(editor, Qt::Key_Return);
  // The editor hands its text over once the key is through.
  QCoreApplication::sendPostedEvents();
}
