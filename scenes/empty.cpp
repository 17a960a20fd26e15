// keeps the scenes library non-empty
