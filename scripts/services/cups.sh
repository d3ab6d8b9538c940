#!/usr/bin/env bash
# Starts a private CUPS server with the cups-pdf virtual printer LORVI_PDF for the print test.
# Does nothing (and succeeds) when the packages are missing or it cannot run here.
# The print test reads $dir/env: CUPS_SERVER, LORVI_CUPS_PRINTER, LORVI_CUPS_PDF_DIR.
dir=${LORVI_CUPS_DIR:-/tmp/lorvi-cups}
printer=LORVI_PDF
sock="$dir/cups.sock"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

main() {
  command -v cupsd >/dev/null && command -v lpadmin >/dev/null && command -v lpstat >/dev/null || {
    echo "cups.sh: CUPS not installed, skipped"; return 0; }
  [ -x /usr/lib/cups/backend/cups-pdf ] && [ -f "$ppd" ] || {
    echo "cups.sh: cups-pdf not installed, skipped"; return 0; }
  [ "$(id -u)" = 0 ] || { echo "cups.sh: needs root for the cups-pdf backend, skipped"; return 0; }

  if [ -f "$dir/env" ] && lpstat -h "$sock" -r 2>/dev/null | grep -q 'is running' \
     && lpstat -h "$sock" -a "$printer" >/dev/null 2>&1; then
    echo "cups.sh: already running"; return 0
  fi
  # A server of an earlier run that no longer answers; the id is ended only while it still
  # names a cupsd (an id left from a reboot may belong to another process by now).
  if [ -s "$dir/cupsd.pid" ]; then
    old=$(cat "$dir/cupsd.pid")
    [ "$(cat "/proc/$old/comm" 2>/dev/null)" = cupsd ] && kill "$old" 2>/dev/null && sleep 0.5
  fi
  rm -f "$sock"
  rm -f "$dir/env"

  mkdir -p "$dir"/{etc/ppd,spool/tmp,cache,state,tmp,log,pdf,cups-pdf-spool} || return 0
  chmod 755 "$dir" "$dir/etc"
  chmod 1777 "$dir/pdf" "$dir/tmp"
  chown root:lp "$dir/spool" "$dir/spool/tmp" "$dir/cache" "$dir/state" 2>/dev/null
  chmod 710 "$dir/spool"; chmod 1770 "$dir/spool/tmp"; chmod 770 "$dir/cache" "$dir/state"

  cat >"$dir/etc/cupsd.conf" <<CONF
Listen $sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
MaxJobs 100
PreserveJobHistory No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
User lp
Group lp
SystemGroup root
Sandboxing Relaxed
CONF
  # cups-pdf reads the configuration of its instance "lorvi" from /etc/cups.
  cat >/etc/cups/cups-pdf-lorvi.conf <<CONF || return 0
Out $dir/pdf
AnonDirName $dir/pdf
Spool $dir/cups-pdf-spool
Label 0
TitlePref 0
LogType 1
CONF

  # In the foreground of its own session, so that its process id is known exactly.
  setsid cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/cupsd.pid"
  for _ in $(seq 1 50); do
    lpstat -h "$sock" -r 2>/dev/null | grep -q 'is running' && break
    sleep 0.1
  done
  lpstat -h "$sock" -r 2>/dev/null | grep -q 'is running' || { echo "cups.sh: cupsd did not start"; return 0; }
  lpadmin -h "$sock" -p "$printer" -E -v cups-pdf:/lorvi -P "$ppd" || { echo "cups.sh: lpadmin failed"; return 0; }
  lpadmin -h "$sock" -d "$printer" || true
  # The PostScript step of the filter chain keeps the text readable (pdftotext) only through
  # pdftocairo.
  command -v pdftocairo >/dev/null && lpadmin -h "$sock" -p "$printer" -o pdftops-renderer-default=pdftocairo
  # One probe job: the printer counts as ready only when a PDF comes out.
  rm -f "$dir"/pdf/lorvi_probe*.pdf
  echo probe | lp -h "$sock" -d "$printer" -t lorvi_probe >/dev/null 2>&1 || { echo "cups.sh: probe job refused"; return 0; }
  for _ in $(seq 1 200); do
    ls "$dir"/pdf/lorvi_probe*.pdf >/dev/null 2>&1 && break
    sleep 0.1
  done
  ls "$dir"/pdf/lorvi_probe*.pdf >/dev/null 2>&1 || { echo "cups.sh: no PDF from the probe job"; return 0; }
  rm -f "$dir"/pdf/lorvi_probe*.pdf
  printf 'CUPS_SERVER=%s\nLORVI_CUPS_PRINTER=%s\nLORVI_CUPS_PDF_DIR=%s\n' "$sock" "$printer" "$dir/pdf" >"$dir/env"
  echo "cups.sh: $printer on $sock, PDF files in $dir/pdf"
}

main "$@" || true
exit 0
