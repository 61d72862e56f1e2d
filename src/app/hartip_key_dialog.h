#pragma once

#include "hart/hartip_address.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QSettings;

// «Ключ шлюза HART-IP»: the pre-shared key of version-2 sessions with one
// gateway, typed at the service level and kept for it in the user's settings
// (owner-only). The key is typed hidden and never shown again; the dialog
// says what is wrong with what was typed and stays open until it is right or
// cancelled.
class HartIpKeyDialog : public QDialog {
    Q_OBJECT
public:
    // The key goes to `settings`, which outlive the dialog.
    HartIpKeyDialog(const HartIpAddress &gateway, QSettings &settings, QWidget *parent = nullptr);

    QLineEdit *identity_entry() const { return identity_; }
    QLineEdit *key_entry() const { return key_; }
    QLabel *problem_label() const { return problem_; }

    // Checks the typed identity and key and keeps them; closes when kept.
    void keep();

private:
    HartIpAddress gateway_;
    QSettings &settings_;
    QLineEdit *identity_;
    QLineEdit *key_;
    QLabel *problem_;
};

// The dialog, modal over `owner`, keeping the key in the user's settings: whether it was kept.
bool ask_hartip_key_in_dialog(const HartIpAddress &gateway, QWidget *owner);
