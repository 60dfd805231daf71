/*
 * Checks ask and confirm by having a helper answer the message box that they open. The helper is
 * set up first, because the box blocks its caller until it is answered; the record it returns is
 * read afterwards and tells what the box showed. An action is either the text of a button or one
 * of "enter", "escape" and "close".
 */
#include "tests/support/test_support.h"
#include "window/messages.h"

#include <QApplication>
#include <QtTest>

#include <optional>

// Needed before the type can be used in addColumn and QFETCH, which store values as Qt metatypes.
Q_DECLARE_METATYPE(std::optional<std::size_t>)

class TestMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_question_answers_with_the_button_chosen_data();
    void a_question_answers_with_the_button_chosen();
    void confirm_keeps_unless_the_action_is_chosen_data();
    void confirm_keeps_unless_the_action_is_chosen();
};

namespace {

// Three answers, the last one the Escape button; no default set.
Question reading_question()
{
    Question question;
    question.title = QStringLiteral("Sayı Okunuşu");
    question.text = QStringLiteral("“28.900” nasıl okunsun?");
    // A button's position in this list is the number that ask returns, so reordering the list
    // changes the answers.
    question.buttons = {{QStringLiteral("28900"), QMessageBox::AcceptRole},
                        {QStringLiteral("28,9"), QMessageBox::AcceptRole},
                        {QStringLiteral("Vazgeç"), QMessageBox::RejectRole}};
    // Index 2 is the third button, "Vazgeç".
    question.escape_button = 2;
    return question;
}

} // namespace

void TestMessages::a_question_answers_with_the_button_chosen_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<std::optional<std::size_t>>("answer");
    QTest::newRow("first") << QStringLiteral("28900") << std::optional<std::size_t>(0);
    QTest::newRow("second") << QStringLiteral("28,9") << std::optional<std::size_t>(1);
    QTest::newRow("cancel") << QStringLiteral("Vazgeç") << std::optional<std::size_t>(2);
    // Escape and the close button both count as the escape button, so they answer 2 and not an
    // empty optional.
    QTest::newRow("escape key") << QStringLiteral("escape") << std::optional<std::size_t>(2);
    QTest::newRow("close button") << QStringLiteral("close") << std::optional<std::size_t>(2);
}

void TestMessages::a_question_answers_with_the_button_chosen()
{
    QFETCH(QString, action);
    QFETCH(std::optional<std::size_t>, answer);
    QWidget parent;
    const auto seen = answer_next_message_box(action);
    // The answer follows the order of the question's list. Qt may place buttons on screen by role
    // and platform, so screen position does not matter.
    QCOMPARE(ask(&parent, reading_question()), answer);
    QVERIFY(seen->seen);
    QCOMPARE(seen->title, QStringLiteral("Sayı Okunuşu"));
    QCOMPARE(seen->text, QStringLiteral("“28.900” nasıl okunsun?"));
    QCOMPARE(seen->parent, &parent);
    QCOMPARE(seen->icon, QMessageBox::Question);
    QCOMPARE(seen->escape, QStringLiteral("Vazgeç"));
    QCOMPARE(seen->buttons.size(), 3);
    // Within one role the buttons keep their order.
    QVERIFY(seen->buttons.indexOf(QStringLiteral("28900")) < seen->buttons.indexOf(QStringLiteral("28,9")));
}

void TestMessages::confirm_keeps_unless_the_action_is_chosen_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("acted");
    QTest::newRow("action") << QStringLiteral("Sil") << true;
    QTest::newRow("keep") << QStringLiteral("Vazgeç") << false;
    // Pressing Enter without reading must not delete anything, hence the keeping button as
    // default.
    QTest::newRow("enter takes the default, which keeps") << QStringLiteral("enter") << false;
    QTest::newRow("escape") << QStringLiteral("escape") << false;
    QTest::newRow("close button") << QStringLiteral("close") << false;
}

void TestMessages::confirm_keeps_unless_the_action_is_chosen()
{
    QFETCH(QString, action);
    QFETCH(bool, acted);
    // Must come before confirm, which would otherwise wait for an answer.
    const auto seen = answer_next_message_box(action);
    // Called without a parent, which is allowed; the result is true only for the action button.
    QCOMPARE(confirm(nullptr, QStringLiteral("Kayıt Sil"), QStringLiteral("2 kayıt silinecek. Emin misiniz?"),
                     QStringLiteral("Sil"), QStringLiteral("Vazgeç"), QMessageBox::DestructiveRole),
             acted);
    QVERIFY(seen->seen);
    // The same button is both default and escape, so Enter, Escape and closing the box all end in
    // false.
    QCOMPARE(seen->default_button, QStringLiteral("Vazgeç"));
    QCOMPARE(seen->escape, QStringLiteral("Vazgeç"));
    // roles and buttons run in parallel, so the index of a text also finds its role.
    QCOMPARE(seen->roles.at(seen->buttons.indexOf(QStringLiteral("Sil"))), QMessageBox::DestructiveRole);
}

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
