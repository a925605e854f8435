#pragma once
// TFrmName, the rename dialog: the hero's name typed as text or as six name indices,
// each side mirrored into the other when the focus leaves it. The dialog
// only hands its result to whoever listens to `committed`; it never sees the
// save image.

#include <QDialog>
#include <QString>
#include <array>

#include "fields/hero_name.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrow::gui {

class TMyEdit;

class TFrmName : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmName(QWidget* parent = nullptr);

  // What the next opening shows: the main window's hero name indices and the
  // text of its name box. Call it before every exec(); each opening starts
  // from these values, so nothing of a cancelled edit survives.
  void load(const kestrow::HeroName& indices, const QString& nameBoxText);

 Q_SIGNALS:
  // Emitted once per OK or Enter, just before the dialog closes with
  // Accepted. Cancel, Esc and the close box emit nothing.
  void committed(kestrow::HeroName indices, QString nameText);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateWidgets();
  void ConnectWidgets();

  void FormShow();
  bool editSetNameKeyDown(int key);
  void editSetNameExit();
  void editNmCodeChange(TMyEdit* box);
  void editNmCodeDblClick(TMyEdit* box);
  bool editNmCodeKeyDown(int key);
  void editNmCodeExit();
  void btnNameOkClick();
  void btnNameNoClick();

  void NameTextToIndices();
  void IndicesToNameText();
  void CommitName();

  int codeBoxIndex(const QObject* object) const;

  QLabel* lblNm1_;
  QLabel* lblNm2_;
  QLabel* lblNm3_;
  QLineEdit* editSetName_;
  std::array<TMyEdit*, kHeroNameLength> editNmCode_;
  QPushButton* btnNameOk_;
  QPushButton* btnNameNo_;

  kestrow::HeroName shownIndices_{};
  QString shownText_;
};

}  // namespace kestrow::gui
