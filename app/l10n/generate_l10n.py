#!/usr/bin/env python3
"""Turns the ARB files of the message catalogue into C++.

The template (en.arb) fixes the keys. Every language file must hold exactly those keys, each with a
non-empty text; anything else stops the build with a message naming the file and the key. The output is
the abstract QObject `AppL10n` (one CONSTANT text property and one getter per key, so QML can read it too)
and one final class per language, `AppL10n<Lang>`, each in its own .h/.cpp pair.

A file is rewritten only when its content changes, so touching an ARB file re-runs this script without
recompiling every language.

    generate_l10n.py --template en.arb --output DIR ar.arb de.arb en.arb ...
"""

import argparse
import json
import re
import sys
from pathlib import Path

LANGUAGE_NAMES = {
    "ar": "Arabic",
    "de": "German",
    "en": "English",
    "es": "Spanish",
    "fr": "French",
    "hi": "Hindi",
    "pt": "Portuguese",
    "ru": "Russian",
    "zh": "Chinese",
}

# A key that is a C++ keyword keeps its name as the property QML reads, but its getter gets this suffix.
GETTER_SUFFIX = "Text"

CPP_KEYWORDS = frozenset(
    """alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t
    class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
    decltype default delete do double dynamic_cast else enum explicit export extern false float for friend
    goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private
    protected public register reinterpret_cast requires return short signed sizeof static static_assert
    static_cast struct switch template this thread_local throw true try typedef typeid typename union
    unsigned using virtual void volatile wchar_t while xor xor_eq
    emit signals slots foreach forever""".split()
)

# Names a key must not take: QObject already uses them, in C++ or as a property QML sees.
QOBJECT_NAMES = frozenset(
    """objectName setObjectName objectNameChanged bindableObjectName parent setParent children thread
    moveToThread event eventFilter installEventFilter removeEventFilter metaObject staticMetaObject
    qt_metacall qt_metacast property setProperty dynamicPropertyNames deleteLater destroyed tr inherits
    isWidgetType isWindowType isQuickItemType signalsBlocked blockSignals startTimer killTimer findChild
    findChildren connect disconnect dumpObjectTree dumpObjectInfo sender senderSignalIndex receivers
    isSignalConnected timerEvent childEvent customEvent connectNotify disconnectNotify bindingStorage
    d_ptr staticQtMetaObject""".split()
)

KEY_PATTERN = re.compile(r"^[a-z][A-Za-z0-9]*$")
LOCALE_PATTERN = re.compile(r"^[a-z]{2,3}$")


class CatalogueError(Exception):
    pass


def reject_duplicates(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise CatalogueError(f'the key "{key}" appears twice')
        seen[key] = value
    return seen


def read_arb(path):
    """Returns (locale, {key: text}, {key: description}) of one ARB file, or raises CatalogueError."""
    try:
        with open(path, encoding="utf-8") as file:
            data = json.load(file, object_pairs_hook=reject_duplicates)
    except OSError as error:
        raise CatalogueError(f"cannot be read: {error.strerror}") from error
    except UnicodeDecodeError as error:
        raise CatalogueError(f"is not UTF-8: {error}") from error
    except json.JSONDecodeError as error:
        where = f"line {error.lineno}, column {error.colno}"
        raise CatalogueError(f"is not valid JSON: {error.msg} at {where}") from error
    if not isinstance(data, dict):
        raise CatalogueError("is not a JSON object")

    locale = data.get("@@locale")
    if not isinstance(locale, str) or not LOCALE_PATTERN.match(locale):
        raise CatalogueError('needs "@@locale" with a lower-case language code such as "de"')
    if locale != path.stem:
        raise CatalogueError(f'says "@@locale": "{locale}" but its file name says "{path.stem}"')

    texts = {key: value for key, value in data.items() if not key.startswith("@")}
    descriptions = {}
    for key, value in data.items():
        if not key.startswith("@") or key.startswith("@@"):
            continue
        if key[1:] not in texts:
            raise CatalogueError(f'describes "{key[1:]}", which has no text')
        description = value.get("description", "") if isinstance(value, dict) else None
        if not isinstance(description, str):
            raise CatalogueError(f'"{key}" must be an object whose "description" is a text')
        descriptions[key[1:]] = " ".join(description.split())
    return locale, texts, descriptions


def check_texts(texts, template_keys, template_name):
    """Lists what is wrong with one language's texts against the template's keys."""
    problems = []
    for key in template_keys:
        if key not in texts:
            problems.append(f'misses the key "{key}"')
    for key, text in texts.items():
        if key not in template_keys:
            problems.append(f'has the key "{key}", which {template_name} does not have')
        elif not isinstance(text, str):
            problems.append(f'gives "{key}" a value that is not a text')
        elif not text.strip():
            problems.append(f'has an empty text for "{key}"')
    return problems


def check_keys(keys):
    problems = []
    for key in keys:
        if not KEY_PATTERN.match(key):
            problems.append(f'has the key "{key}", which is not a lower camel case identifier')
        elif key in QOBJECT_NAMES:
            problems.append(f'has the key "{key}", which QObject already uses')
    for key in keys:
        if key in CPP_KEYWORDS and getter_name(key) in keys:
            problems.append(f'has the keys "{key}" and "{getter_name(key)}", which would share a getter')
    return problems


def getter_name(key):
    return key + GETTER_SUFFIX if key in CPP_KEYWORDS else key


def class_name(locale):
    return "AppL10n" + locale.capitalize()


def cpp_string(text):
    """The text as the body of a C++ string literal; the source file is UTF-8."""
    out = []
    previous = ""
    for char in text:
        if char == "\\":
            out.append("\\\\")
        elif char == '"':
            out.append('\\"')
        elif char == "\n":
            out.append("\\n")
        elif char == "?" and previous == "?":
            # Keeps "??x" from ever reading as a trigraph.
            out.append("\\?")
        elif ord(char) < 0x20 or ord(char) == 0x7F:
            out.append(f"\\{ord(char):03o}")
        else:
            out.append(char)
        previous = char
    return "".join(out)


def comment(text):
    return " ".join(text.split())


HEADER_NOTE = "// Generated by app/l10n/generate_l10n.py from the ARB files in app/l10n: edit those, not this."


def base_header(keys, template_texts, descriptions):
    lines = [
        HEADER_NOTE,
        "//",
        "// The message catalogue: every text the screens take from it, one read-only property per key. Each",
        "// language implements it once; QML reads the texts of the current language through Texts.current.",
        f"// A key that is a C++ keyword keeps its name as the property; its getter ends in \"{GETTER_SUFFIX}\".",
        "#pragma once",
        "",
        "#include <QObject>",
        "#include <QString>",
        "#include <QtQml/qqmlregistration.h>",
        "",
        "namespace kestrow {",
        "",
        "class AppL10n : public QObject {",
        "    Q_OBJECT",
        "    QML_ELEMENT",
        '    QML_UNCREATABLE("Read the catalogue of the current language from Texts.current")',
        "",
    ]
    for key in keys:
        description = descriptions.get(key, "")
        english = comment(template_texts[key])
        lines.append(f'    /// {description + ". " if description else ""}English: "{english}"')
        lines.append(f"    Q_PROPERTY(QString {key} READ {getter_name(key)} CONSTANT)")
    lines += ["", "public:", "    ~AppL10n() override;", ""]
    lines += [f"    virtual QString {getter_name(key)}() const = 0;" for key in keys]
    lines += [
        "",
        "protected:",
        "    explicit AppL10n(QObject* parent = nullptr);",
        "};",
        "",
        "} // namespace kestrow",
        "",
    ]
    return "\n".join(lines)


def base_source():
    return "\n".join(
        [
            HEADER_NOTE,
            '#include "AppL10n.h"',
            "",
            "namespace kestrow {",
            "",
            "AppL10n::AppL10n(QObject* parent)",
            "    : QObject(parent) {}",
            "",
            "AppL10n::~AppL10n() = default;",
            "",
            "} // namespace kestrow",
            "",
        ]
    )


def language_header(locale, keys):
    name = class_name(locale)
    language = LANGUAGE_NAMES.get(locale, f'"{locale}"')
    lines = [
        HEADER_NOTE,
        "//",
        f"// The {language} texts of the message catalogue.",
        "#pragma once",
        "",
        '#include "AppL10n.h"',
        "",
        "namespace kestrow {",
        "",
        f"class {name} final : public AppL10n {{",
        "    Q_OBJECT",
        "",
        "public:",
        f"    explicit {name}(QObject* parent = nullptr);",
        "",
    ]
    lines += [f"    QString {getter_name(key)}() const override;" for key in keys]
    lines += ["};", "", "} // namespace kestrow", ""]
    return "\n".join(lines)


def language_source(locale, keys, texts):
    name = class_name(locale)
    lines = [
        HEADER_NOTE,
        f'#include "{name}.h"',
        "",
        "namespace kestrow {",
        "",
        f"{name}::{name}(QObject* parent)",
        "    : AppL10n(parent) {}",
        "",
    ]
    for key in keys:
        text = cpp_string(texts[key])
        lines.append(f'QString {name}::{getter_name(key)}() const {{ return QStringLiteral("{text}"); }}')
    lines += ["", "} // namespace kestrow", ""]
    return "\n".join(lines)


def write_if_changed(path, content):
    if path.exists() and path.read_text(encoding="utf-8") == content:
        return
    path.write_text(content, encoding="utf-8")


def generate(template_path, arb_paths, output_dir):
    """Checks every file, then writes the classes; returns the list of problems (empty on success)."""
    problems = []
    try:
        _, template_texts, descriptions = read_arb(template_path)
    except CatalogueError as error:
        return [f"{template_path}: {error}"]
    keys = list(template_texts)
    template_problems = check_keys(keys) + check_texts(template_texts, set(keys), template_path.name)
    problems += [f"{template_path}: {problem}" for problem in template_problems]

    languages = {}
    for path in arb_paths:
        try:
            locale, texts, _ = read_arb(path)
        except CatalogueError as error:
            problems.append(f"{path}: {error}")
            continue
        if locale in languages:
            problems.append(f'{path}: "{locale}" is given twice')
            continue
        problems += [f"{path}: {problem}" for problem in check_texts(texts, set(keys), template_path.name)]
        languages[locale] = texts
    if not keys:
        problems.append(f"{template_path}: holds no key")
    if problems:
        return problems

    output_dir.mkdir(parents=True, exist_ok=True)
    write_if_changed(output_dir / "AppL10n.h", base_header(keys, template_texts, descriptions))
    write_if_changed(output_dir / "AppL10n.cpp", base_source())
    for locale, texts in languages.items():
        name = class_name(locale)
        write_if_changed(output_dir / f"{name}.h", language_header(locale, keys))
        write_if_changed(output_dir / f"{name}.cpp", language_source(locale, keys, texts))
    return []


def main():
    parser = argparse.ArgumentParser(description="Generate the C++ message catalogue from ARB files.")
    parser.add_argument("--template", required=True, type=Path, help="the ARB file that fixes the keys")
    parser.add_argument("--output", required=True, type=Path, help="folder for the generated classes")
    parser.add_argument("arb", nargs="+", type=Path, help="one ARB file per language")
    args = parser.parse_args()

    problems = generate(args.template, args.arb, args.output)
    for problem in problems:
        print(f"generate_l10n: error: {problem}", file=sys.stderr)
    if problems:
        count = f"{len(problems)} error" + ("s" if len(problems) > 1 else "")
        print(f"generate_l10n: no catalogue generated, {count}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
