printf "\001\000\000\000broken" > save1.dat
