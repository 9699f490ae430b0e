# Fills the page's folder anew and packs it (see CMakeLists.txt here).
#
# The folder holds the page itself (index.html, with the loader download.js
# and start.js in it) and the service worker (sw.js, download.js in it too),
# under names that never change, and everything else, the manifest included,
# in r/RELEASE/, RELEASE being a digest of those files: a release's files
# never share a name with another release's, so that no cache anywhere can
# hand a page another release's file, and a page links only its own
# release's files.
file(REMOVE_RECURSE ${site})
set(staging ${site}/r/.staging)
file(MAKE_DIRECTORY ${staging}/licenses)

file(COPY ${program}/romachika.wasm DESTINATION ${staging})
execute_process(COMMAND ${terser} ${program}/romachika.js --compress --mangle -o ${staging}/romachika.js
    COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${face} ${staging}/romachika-gothic.woff2)
file(COPY_FILE ${icon_svg} ${staging}/icon.svg)
foreach(icon icon-192.png icon-512.png icon-maskable-512.png apple-touch-icon.png)
    file(COPY_FILE ${page}/icons/${icon} ${staging}/${icon})
endforeach()
configure_file(${page}/about.html.in ${staging}/about.html @ONLY)
file(COPY_FILE ${page}/manifest.webmanifest ${staging}/manifest.webmanifest)

file(READ ${face_copyright} licence)
file(WRITE ${staging}/romachika-gothic-LICENSE.txt
"romachika-gothic.woff2 (Romachika Gothic) is derived from IPA P Gothic
(ipagp.ttf), as Debian's package fonts-ipafont-gothic ships it: cut down to
the characters this program shows, renamed, its line metrics made the ones
its Windows metrics give, and stored as WOFF2. It is distributed under the
IPA Font License Agreement v1.0, whose full text follows in Debian's
copyright file of that package.

romachika-gothic.woff2（Romachika Gothic）は、Debian の fonts-ipafont-gothic
パッケージの IPA Pゴシック（ipagp.ttf）から、このプログラムが表示する文字だけ
を取り出して名前を変え、行の高さの値を Windows 用の値にそろえ、WOFF2 形式に
した派生フォントです。IPAフォントライセンスv1.0 に従って配布します。ライセンス
の全文は、以下のパッケージの著作権ファイルにあります。

----------------------------------------------------------------------------
${licence}")
file(COPY_FILE ${copyright} ${staging}/licenses/romachika-copyright.txt)
file(COPY_FILE ${emscripten_copyright} ${staging}/licenses/emscripten-copyright.txt)

# The exact Debian packages the program and the face come from.
function(package_version name out)
    execute_process(COMMAND dpkg-query -W -f=\${Version} ${name} OUTPUT_VARIABLE v RESULT_VARIABLE failed)
    if(failed)
        set(v "(unknown)")
    endif()
    set(${out} "${v}" PARENT_SCOPE)
endfunction()
package_version(emscripten emscripten_package)
package_version(fonts-ipafont-gothic face_package)
file(WRITE ${staging}/licenses/SOURCES.txt
"romachika.wasm and romachika.js are built from this program's own source
(licenses/romachika-copyright.txt) with Debian's emscripten ${emscripten_package}
(clang ${emscripten_version}). Linked into them are parts of emscripten's C and C++
libraries as that package ships them: musl libc, LLVM's libc++ and libc++abi,
compiler-rt and emmalloc, under the licences in licenses/emscripten-copyright.txt
(Debian's copyright file of the package), and emscripten's JavaScript run-time
support (MIT, in the same file).

romachika-gothic.woff2 is cut from IPA P Gothic in Debian's fonts-ipafont-gothic
${face_package} (romachika-gothic-LICENSE.txt).

The source of these Debian packages: apt-get source emscripten fonts-ipafont-gothic
(Debian 13, trixie).
")

# The release: a digest of its files and the version.
file(GLOB_RECURSE files RELATIVE ${staging} ${staging}/*)
list(SORT files)
set(digests "${WEB_VERSION}\n")
foreach(f IN LISTS files)
    file(SHA256 ${staging}/${f} d)
    string(APPEND digests "${d} ${f}\n")
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING ${all} 0 16 RELEASE)
set(RELEASE_PATH r/${RELEASE}/)
file(RENAME ${staging} ${site}/${RELEASE_PATH})

file(READ ${page}/index.html.in index)
file(READ ${page}/download.js download)
file(READ ${page}/start.js loader)
string(REPLACE "@LOADER@" "${download}\n${loader}" index "${index}")
file(WRITE ${site}/index.in "${index}")
configure_file(${site}/index.in ${site}/index.html @ONLY)
file(REMOVE ${site}/index.in)

# What the service worker keeps: the page and its release, so that a page
# keeps its about page, icon and licences offline too, and for as long as it
# runs after a newer release came; not the PNG icons, which a browser reads
# when the page is installed (a phone's first visit would take 57 kB more).
set(kept index.html)
foreach(f IN LISTS files)
    if(NOT f MATCHES "\\.png$")
        list(APPEND kept ${RELEASE_PATH}${f})
    endif()
endforeach()
set(WEB_FILES "")
foreach(f IN LISTS kept)
    file(SIZE ${site}/${f} size)
    file(SHA256 ${site}/${f} d)
    string(APPEND WEB_FILES "    ['${f}', ${size}, '${d}'],\n")
endforeach()
file(READ ${page}/sw.js.in worker)
file(WRITE ${site}/sw.in "${download}\n${worker}")
configure_file(${site}/sw.in ${site}/sw.js @ONLY)
file(REMOVE ${site}/sw.in)

# Sorted, with fixed times and permissions: the same page gives the same zip.
file(REMOVE ${zip})
execute_process(COMMAND ${python} ${pack_zip} ${site} ${zip} COMMAND_ERROR_IS_FATAL ANY)
