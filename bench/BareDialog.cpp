// The reference of the start-up benchmark: a plain Qt dialog with three
// buttons, shown modally as the launcher is.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Bare");
    auto* layout = new QVBoxLayout(&dialog);
    for (const char* caption : {"One", "Two", "Three"}) {
        layout->addWidget(new QPushButton(caption, &dialog));
    }
    return dialog.exec();
}
