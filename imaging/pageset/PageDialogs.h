#pragma once
// The page set's two small windows: the number question of a renumbering
// and the full-screen view of a page.
#include <QDialog>
#include <QImage>
#include <optional>

// The input box with empty caption, prompt and default; nullopt on cancel.
std::optional<QString> AskPageNumber(QWidget* parent);

class TPageViewer : public QDialog {
  Q_OBJECT
 public:
  explicit TPageViewer(const QImage& page, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage page_;
};
