#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>

class QListWidget;
class QPushButton;

namespace cartolin {

// Two lists and two buttons in a frame: List1 holds the candidates, List2 the choice; ">>>>" and
// "<<<<" move the selected entries across (Return in a list does the same). Both lists allow
// extended selection and never sort.
class TwoListPicker : public QGroupBox {
    Q_OBJECT
  public:
    TwoListPicker(const QString& frameName, const QString& caption, QWidget* parent = nullptr);

    QListWidget* List1;
    QPushButton* AddButton;
    QPushButton* RemoveButton;
    QListWidget* List2;

    // A candidate, with a value kept alongside its text (a day keeps its date).
    void addCandidate(const QString& text, const QVariant& value = {});

    // Asked before each selected entry moves from List1 to List2; false leaves it where it is.
    void setAddTest(std::function<bool()> test) { addTest_ = std::move(test); }

    // The choice from top to bottom.
    QStringList chosenTexts() const;
    QList<QVariant> chosenValues() const;

    // Moves the selected entries of source to the end of target. Nothing happens when source has
    // no current entry. The walk goes from the bottom up, so the indices not yet visited stay
    // valid, and the entries moved together arrive in reverse order.
    static void moveSelected(QListWidget& source, QListWidget& target, const std::function<bool()>& admit = {});

  public slots:
    void add();
    void remove();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<bool()> addTest_;
};

} // namespace cartolin
