#include "ui/MessageBox.h"

#include <QMessageBox>

namespace tarnhold {

namespace {
MessagePresenter& presenter() {
    static MessagePresenter p;
    return p;
}
} // namespace

void setMessagePresenterForTesting(MessagePresenter p) {
    presenter() = std::move(p);
}

void showMessage(QWidget* parent, const QString& text) {
    if (presenter()) {
        presenter()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Information, "Message", text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace tarnhold
