#pragma once

#include <QWidget>

class Main;
class ProjectChoices;
class QComboBox;

// The sidebar's "Proje:" chooser: "Tüm projeler", every project of the
// register by its name in register order, and "Projesiz kayıtlar". It shows
// the window's project_filter() and follows the register at once (a
// project added, renamed or deleted); a choice of the user's is handed to
// the window, which keeps it in the document.
class ProjectChooser : public QWidget {
public:
    explicit ProjectChooser(Main &main, QWidget *parent = nullptr);

    QComboBox *box() const { return box_; }

private:
    // The entries anew from the register, the window's choice selected.
    void fill();
    void show_choice();
    void take_choice(int index);

    Main &main_;
    QComboBox *box_ = nullptr;
    ProjectChoices *choices_ = nullptr;
};
