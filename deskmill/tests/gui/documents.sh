# The documents GUI tests work on, made by the test itself: small PDFs of our own, which
# qpdf then rewrites as other writers write them. Sourced by session.sh.

# Writes to FILE a PDF of PAGES pages, each with a grey box and no text of its own.
# KIND "plain" gives Letter pages; "boxes" gives the pages crop, trim and bleed boxes and
# turns them by 90, 180 and 270 degrees; "form" puts a filled-in text field on the first
# page. The QPDF-OPTIONS rewrite it (--linearize, --object-streams=generate, --encrypt
# USER OWNER 256 --, --add-attachment FILE --); without them qpdf rewrites it as it is.
# usage: gui_pdf FILE PAGES [plain|boxes|form] [QPDF-OPTIONS...]
gui_pdf() {
  local file=$1 pages=$2 kind=${3:-plain}
  shift $(($# < 3 ? $# : 3))
  local -a objects
  local catalog_extra="" first_page_extra="" kids="" page extra
  local -r box_turns=("/CropBox [36 36 576 756]" "/Rotate 90" "/TrimBox [20 20 592 772] /Rotate 180"
                      "/Rotate 270 /BleedBox [0 0 612 792]" "/CropBox [0 0 612 700]")
  local -r grey_box="0.5 g 10 10 50 50 re f"
  objects[3]="<< /Length ${#grey_box} >>
stream
$grey_box
endstream"
  local next=4
  if [[ $kind == form ]]; then
    local -r shown="/Tx BMC BT /Helv 12 Tf 2 10 Td (Smith) Tj ET EMC"
    objects[4]="<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    objects[5]="<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Resources << /Font << /Helv 4 0 R >> >> /Length ${#shown} >>
stream
$shown
endstream"
    objects[6]="<< /Type /Annot /Subtype /Widget /FT /Tx /T (Plaintiff) /V (Smith) /F 4 /Rect [100 600 300 630] /DA (/Helv 12 Tf 0 g) /AP << /N 5 0 R >> >>"
    catalog_extra="/AcroForm << /Fields [6 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 4 0 R >> >> >>"
    first_page_extra="/Annots [6 0 R]"
    next=7
  fi
  for ((page = 0; page < pages; page++)); do
    extra=""
    [[ $kind == boxes ]] && extra=${box_turns[page % ${#box_turns[@]}]}
    ((page == 0)) && extra+=" $first_page_extra"
    objects[next]="<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R $extra >>"
    kids+="$next 0 R "
    next=$((next + 1))
  done
  objects[1]="<< /Type /Catalog /Pages 2 0 R $catalog_extra >>"
  objects[2]="<< /Type /Pages /Kids [$kids] /Count $pages >>"

  # Offsets count bytes, whatever the locale.
  local LC_ALL=C text=$'%PDF-1.7\n' number rows=""
  for ((number = 1; number < next; number++)); do
    rows+=$(printf '%010d 00000 n \n' ${#text})$'\n'
    text+="$number 0 obj"$'\n'"${objects[number]}"$'\nendobj\n'
  done
  local -r made=$(mktemp)
  printf '%sxref\n0 %d\n0000000000 65535 f \n%strailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' \
    "$text" "$next" "$rows" "$next" ${#text} > "$made"
  qpdf "$made" "$file" "$@" || { rm -f "$made"; gui_fail "qpdf could not write $file"; }
  rm -f "$made"
}
