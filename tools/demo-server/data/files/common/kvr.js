// Marks the message that the address's fragment names, so a reply link shows its target.
window.addEventListener("load", function () {
  var id = window.location.hash.substring(1);
  var mes = id ? document.getElementById(id) : null;
  if (mes) {
    mes.className += " target";
  }
});
