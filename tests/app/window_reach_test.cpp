// Every window class of the program can be reached by a user: a class that
// derives from a dialog or a widget window is named by free code (a command
// table, an opener, a function the program calls) or by another window that
// is itself reached.  The program's sources are read as text: comments and
// string literals are blanked, class bodies and member definitions are found
// by their braces, and each place that names a window class is credited to
// the class whose body or member function holds it.  A class named only by
// itself or by windows nobody reaches fails the test.

#include "app_test_paths.h"  // the build's folders, written by CMake

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace qb::app {
namespace {

// Windows no command reaches on purpose, with the reason.
const std::map<QString, const char*> kUnreachedOnPurpose = {
    {QStringLiteral("frmPrintRight"),
     "the printed matrix of the older rights words; the rights window prints the rights a user has, and no "
     "command opens this one"},
};

struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;  // one past the closing brace
    QString owner;
};

struct SourceFile {
    QString path;
    QString text;                // comments and literals blanked
    std::vector<Span> bodies;    // class bodies, head included
    std::vector<Span> members;   // member function bodies, head included
};

// Comments, string and character literals become spaces, so that braces and
// names inside them count for nothing; positions stay where they were.
QString blankCommentsAndLiterals(const QString& in) {
    QString t = in;
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = t[i];
        if (c == QLatin1Char('/') && i + 1 < n && t[i + 1] == QLatin1Char('/')) {
            while (i < n && t[i] != QLatin1Char('\n'))
                t[i++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < n && t[i + 1] == QLatin1Char('*')) {
            while (i < n && !(t[i] == QLatin1Char('*') && i + 1 < n && t[i + 1] == QLatin1Char('/'))) {
                if (t[i] != QLatin1Char('\n'))
                    t[i] = QLatin1Char(' ');
                ++i;
            }
            for (int k = 0; k < 2 && i < n; ++k)
                t[i++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A raw string's delimiter is not looked for: the program has
            // none with a quote inside.
            const QChar quote = c;
            ++i;
            while (i < n && t[i] != quote && t[i] != QLatin1Char('\n')) {
                if (t[i] == QLatin1Char('\\') && i + 1 < n)
                    t[i++] = QLatin1Char(' ');
                t[i++] = QLatin1Char(' ');
            }
            ++i;
        } else {
            ++i;
        }
    }
    return t;
}

qsizetype matchingBrace(const QString& t, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('{'))
            ++depth;
        else if (t[i] == QLatin1Char('}') && --depth == 0)
            return i + 1;
    }
    return t.size();
}

bool isIdentifierChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The word that ends just before position `at`, skipping spaces.
QString wordBefore(const QString& t, qsizetype at) {
    qsizetype e = at;
    while (e > 0 && t[e - 1].isSpace())
        --e;
    qsizetype b = e;
    while (b > 0 && isIdentifierChar(t[b - 1]))
        --b;
    return t.mid(b, e - b);
}

struct ClassInfo {
    QString base;
    QString file;
};

class WindowReach : public ::testing::Test {
protected:
    void SetUp() override {
        const QDir root(QStringLiteral(QB_SOURCE_DIR));
        for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (folder == QLatin1String("tests") || folder == QLatin1String("bench") ||
                folder == QLatin1String("docs") || folder == QLatin1String("scripts") ||
                folder == QLatin1String("cmake") || folder.startsWith(QLatin1String("build")) ||
                folder.startsWith(QLatin1Char('.')))
                continue;
            QDirIterator it(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString rel = root.relativeFilePath(path);
                if (rel.contains(QLatin1String("/tests/")) || rel.contains(QLatin1String("/build")))
                    continue;
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                files.push_back(SourceFile{rel, blankCommentsAndLiterals(QString::fromUtf8(f.readAll())), {}, {}});
            }
        }
        static const QRegularExpression classHead(
            QStringLiteral(R"(\bclass\s+(?:QB_\w+\s+)?(\w+)\s*(?:final\s*)?:\s*public\s+([\w:]+)[^;{]*\{)"));
        static const QRegularExpression memberHead(QStringLiteral(R"(\b(\w+)::~?\w+\s*\()"));
        for (SourceFile& f : files) {
            for (auto m = classHead.globalMatch(f.text); m.hasNext();) {
                const auto h = m.next();
                const QString name = h.captured(1);
                const QString base = h.captured(2).section(QStringLiteral("::"), -1);
                f.bodies.push_back(Span{h.capturedStart(), matchingBrace(f.text, h.capturedEnd() - 1), name});
                classes.insert(name, ClassInfo{base, f.path});
            }
            for (auto m = memberHead.globalMatch(f.text); m.hasNext();) {
                const auto h = m.next();
                // A definition: after its parameter list (and an initialiser
                // list), a brace that follows ")" or a qualifier, before any ";".
                qsizetype i = h.capturedEnd() - 1;
                int parens = 0;
                for (; i < f.text.size(); ++i) {
                    if (f.text[i] == QLatin1Char('('))
                        ++parens;
                    else if (f.text[i] == QLatin1Char(')') && --parens == 0)
                        break;
                }
                qsizetype open = -1;
                for (qsizetype k = i + 1; k < f.text.size(); ++k) {
                    const QChar c = f.text[k];
                    if (c == QLatin1Char(';'))
                        break;
                    if (c == QLatin1Char('(')) {  // an initialiser's arguments
                        int depth = 0;
                        for (; k < f.text.size(); ++k) {
                            if (f.text[k] == QLatin1Char('('))
                                ++depth;
                            else if (f.text[k] == QLatin1Char(')') && --depth == 0)
                                break;
                        }
                        continue;
                    }
                    if (c == QLatin1Char('{')) {
                        const QString before = wordBefore(f.text, k);
                        const bool afterParen = f.text.left(k).trimmed().endsWith(QLatin1Char(')'));
                        static const QSet<QString> qualifiers = {QStringLiteral("const"), QStringLiteral("override"),
                                                                 QStringLiteral("noexcept"), QStringLiteral("final")};
                        if (afterParen || qualifiers.contains(before)) {
                            open = k;
                            break;
                        }
                        k = matchingBrace(f.text, k) - 1;  // a brace initialiser
                    }
                }
                if (open >= 0)
                    f.members.push_back(Span{h.capturedStart(), matchingBrace(f.text, open), h.captured(1)});
            }
            // A qualified call inside a member function (dlgX::ask(this)
            // followed by a block) looks like a definition: keep only the
            // outermost ones.
            std::vector<Span> outer;
            for (const Span& s : f.members) {
                if (outer.empty() || s.begin >= outer.back().end)
                    outer.push_back(s);
            }
            f.members = std::move(outer);
        }
    }

    bool isWindow(const QString& name) const {
        static const QSet<QString> windowBases = {QStringLiteral("QDialog"), QStringLiteral("QWidget"),
                                                  QStringLiteral("QMainWindow"), QStringLiteral("QWizard"),
                                                  QStringLiteral("QMdiSubWindow")};
        QString c = name;
        for (int depth = 0; depth < 20 && classes.contains(c); ++depth) {
            const QString base = classes.value(c).base;
            if (windowBases.contains(base))
                return true;
            c = base;
        }
        return false;
    }

    // Who names each window class: another window class, or free code ("").
    QHash<QString, QSet<QString>> users(const QSet<QString>& windows) const {
        QHash<QString, QSet<QString>> out;
        for (const SourceFile& f : files) {
            const QString& t = f.text;
            for (qsizetype at = 0; at < t.size();) {
                if (!isIdentifierChar(t[at]) || (at > 0 && isIdentifierChar(t[at - 1]))) {
                    ++at;
                    continue;
                }
                qsizetype end = at;
                while (end < t.size() && isIdentifierChar(t[end]))
                    ++end;
                const QString c = t.mid(at, end - at);
                const qsizetype next = end;
                if (!windows.contains(c)) {
                    at = next;
                    continue;
                }
                {
                    const QString before = t.mid(qMax<qsizetype>(0, at - c.size() - 3), qMin<qsizetype>(at, c.size() + 3));
                    // The name of its own constructor or destructor.
                    if (before.endsWith(c + QStringLiteral("::")) || before.endsWith(c + QStringLiteral("::~"))) {
                        at = next;
                        continue;
                    }
                    const QString after = t.mid(end, 2);
                    // A forward declaration names nothing built.
                    if (wordBefore(t, at) == QLatin1String("class") && t.mid(end).trimmed().startsWith(QLatin1Char(';'))) {
                        at = next;
                        continue;
                    }
                    // The head of a member definition of this very class.
                    const bool definitionHead =
                        after == QLatin1String("::") &&
                        std::any_of(f.members.cbegin(), f.members.cend(), [at](const Span& s) { return s.begin == at; });
                    if (definitionHead) {
                        at = next;
                        continue;
                    }
                    QString owner;
                    qsizetype innermost = -1;
                    for (const Span& s : f.members) {
                        if (s.begin <= at && at < s.end && s.begin > innermost) {
                            innermost = s.begin;
                            owner = s.owner;
                        }
                    }
                    for (const Span& s : f.bodies) {
                        if (s.begin <= at && at < s.end && s.begin > innermost) {
                            innermost = s.begin;
                            owner = s.owner;
                        }
                    }
                    if (!(innermost >= 0 && owner == c))
                        out[c].insert(windows.contains(owner) ? owner : QString());
                }
                at = next;
            }
        }
        return out;
    }

    std::vector<SourceFile> files;
    QHash<QString, ClassInfo> classes;
};

TEST_F(WindowReach, EveryWindowClassIsReachedFromCodeTheProgramRuns) {
    QSet<QString> windows;
    for (auto it = classes.cbegin(); it != classes.cend(); ++it) {
        if (isWindow(it.key()))
            windows.insert(it.key());
    }
    // The program's windows are many; a scan that finds few has lost its way.
    ASSERT_GE(windows.size(), 200) << "window classes found: " << windows.size();
    const auto namedBy = users(windows);
    QSet<QString> reached;
    for (const QString& c : windows) {
        if (namedBy.value(c).contains(QString()))
            reached.insert(c);
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const QString& c : windows) {
            if (reached.contains(c))
                continue;
            for (const QString& u : namedBy.value(c)) {
                if (reached.contains(u)) {
                    reached.insert(c);
                    grew = true;
                    break;
                }
            }
        }
    }
    std::set<std::string> unreached;
    for (const QString& c : windows) {
        if (!reached.contains(c) && !kUnreachedOnPurpose.count(c)) {
            QStringList by(namedBy.value(c).cbegin(), namedBy.value(c).cend());
            by.sort();
            unreached.insert(QString(c + QStringLiteral(" (") + classes.value(c).file + QStringLiteral(", named by: ") +
                              (by.isEmpty() ? QStringLiteral("nothing") : by.join(QStringLiteral(", "))) +
                              QLatin1Char(')'))
                                 .toStdString());
        }
    }
    std::string list;
    for (const std::string& u : unreached)
        list += "\n  " + u;
    EXPECT_TRUE(unreached.empty()) << unreached.size() << " window classes no command or reached window opens:"
                                   << list;
}

}  // namespace
}  // namespace qb::app
