# The sample's command: started by the stub in the folder it unzipped to.
echo "welcome.sh: the sample is unpacked in $(pwd):"
ls -R
