# Shared by scripts/update-translations and scripts/check-translations.

# Writes to $1 a template (.pot) of every marked text ("!!" followed by at least one
# character) in the string literals of src/. The keyword list names the translation
# calls; --extract-all finds the marked literals that stand outside a call too (tables
# of button captions), and msggrep keeps only the marked ones.
qx_extract_marked_texts()
{
    local out=$1
    local work
    work=$(mktemp -d)
    # xgettext's warnings about unmarked literals are of no interest.
    if ! find src -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | LC_ALL=C sort -z |
        xargs -0 xgettext --from-code=UTF-8 --language=C++ --extract-all \
            --keyword=TranslateText:1 --keyword=TranslateTextW:1 \
            --no-wrap -o "$work/all.po" 2>"$work/xgettext.log"; then
        cat "$work/xgettext.log" >&2
        rm -rf "$work"
        return 1
    fi
    cat >"$work/header.pot" <<'HEADER'
# The marked texts of QXUpdater, extracted by scripts/update-translations.
msgid ""
msgstr ""
"Project-Id-Version: QXUpdater\n"
"Language: \n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"
HEADER
    # Drop xgettext's header and the entries of the empty literal "" (which
    # --extract-all takes too and which would clash with a header): every entry with
    # an empty msgid. The header below replaces them.
    awk 'BEGIN { RS = ""; ORS = "\n\n" } !/(^|\n)msgid ""\nmsgstr/' "$work/all.po" >"$work/marked.po"
    cat "$work/header.pot" "$work/marked.po" >"$work/with-header.po"
    msggrep --msgid --extended-regexp --regexp='^!!.' --no-wrap --sort-by-file \
        -o "$out" "$work/with-header.po"
    rm -rf "$work"
}

# Builds the catalogue generator when it is missing and prints its path.
qx_hvlgen()
{
    local build_dir=${QX_BUILD_DIR:-build}
    if [[ ! -f "$build_dir/build.ninja" ]]; then
        cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$build_dir" --target hvlgen >/dev/null
    echo "$build_dir/tools/hvlgen"
}
