// Runs before the page script: the window always starts in the light theme.
(function () {
  var root = document.documentElement;
  root.classList.remove('dark');
  root.dataset.theme = 'light';
  try {
    localStorage.setItem('ledvik-theme', 'light');
  } catch (e) {
    // Storage may be unavailable; the theme is still light.
  }
})();
