mkdir "表"
