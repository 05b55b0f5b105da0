#!/usr/bin/env bash
# Makes a self-signed certificate authority and a server certificate for
# localhost and 127.0.0.1, for running vintu-server locally.
# Usage: make-dev-cert.sh DIR
# Writes DIR/ca.pem (trust this one in clients), DIR/ca.key, DIR/server.pem
# (the server's certificate followed by the CA's) and DIR/server.key.
# Existing files in DIR are replaced. Keys are EC P-256, readable by the owner only.
set -euo pipefail
if [[ $# -ne 1 ]]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1
mkdir -p "$dir"
umask 077
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 825 -subj "/CN=vintu development CA" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -keyout "$dir/server.key" -out "$work/server.csr" -subj "/CN=localhost" 2>/dev/null

cat >"$work/server.ext" <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1
EXT
openssl x509 -req -in "$work/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
  -CAcreateserial -CAserial "$work/ca.srl" -days 825 -sha256 \
  -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null
cat "$work/server.pem" "$dir/ca.pem" >"$dir/server.pem"
chmod 644 "$dir/ca.pem" "$dir/server.pem"
echo "wrote $dir/ca.pem, $dir/server.pem and $dir/server.key"
