#pragma once
// The arguments of one qbtool command, split into its words (paths,
// numbers) and its options.  "--help" or "-h" anywhere asks for the
// command's usage and nothing else; any other argument that starts with "-"
// must be one of the command's options (a path that starts with "-" is
// written "./-name"), and an option that takes a value takes the next
// argument, which may not start with "-" either.  Header only, so the tests
// read the same rules the tool runs.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace qb::tools {

struct CommandOption {
    QString name;  // "--company"
    bool takesValue = false;
};

struct CommandLine {
    QStringList words;
    std::vector<std::pair<QString, QString>> options;  // name and value, in order
    bool help = false;
    QString refusal;  // why the arguments are refused; empty when taken
};

inline bool IsHelpArgument(const QString& arg) {
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

inline CommandLine ParseCommandLine(const QStringList& args, const std::vector<CommandOption>& options = {}) {
    CommandLine out;
    for (const QString& arg : args)
        if (IsHelpArgument(arg)) {
            out.help = true;
            return out;
        }
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!arg.startsWith(QLatin1Char('-'))) {
            out.words << arg;
            continue;
        }
        const CommandOption* known = nullptr;
        for (const CommandOption& o : options)
            if (o.name == arg)
                known = &o;
        if (!known) {
            out.refusal = QStringLiteral("unknown option %1").arg(arg);
            return out;
        }
        QString value;
        if (known->takesValue) {
            if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1Char('-'))) {
                out.refusal = QStringLiteral("%1 needs a value").arg(arg);
                return out;
            }
            value = args.at(++i);
        }
        out.options.emplace_back(arg, value);
    }
    return out;
}

}  // namespace qb::tools
