#pragma once
// A line edit with an edit mask of the original notation (see EditMask);
// without a mask it takes free text.
#include <QLineEdit>

#include "core/ui/EditMask.h"

class TMaskEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TMaskEdit(QWidget* parent = nullptr);
  void setEditMask(const QString& mask);
  const QString& editMaskText() const { return maskText_; }
  const EditMask& mask() const { return mask_; }
  // Every typed letter becomes upper case.
  void setUpperCase(bool on) { upper_ = on; }
  // With a mask the value is fitted into it.
  void setMaskedText(const QString& value);
  bool isCpfCnpj = false;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;

 private:
  void apply(const EditMask::Edit& e);
  QString maskText_;
  EditMask mask_;
  bool upper_ = false;
};
